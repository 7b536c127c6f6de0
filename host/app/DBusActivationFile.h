#pragma once

#include "host/app/IAutomationRegistration.h"

#include <QString>

// The session bus's activation file: the bus starts Tarnwick with -Automation when a client
// asks for com.brevant.Tarnwick and nobody owns the name.
class DBusActivationFile : public IAutomationRegistration
{
public:
    // folder: where the bus looks for activation files; empty means the user's default.
    explicit DBusActivationFile(QString folder = {});

    void Register(const QString &executable) override;
    void Unregister() override;

    QString FilePath() const;
    static QString DefaultFolder();

private:
    QString FFolder;
};
