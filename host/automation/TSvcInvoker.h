#pragma once

#include "host/automation/TAutomationObject.h"

class TServerCount;

// The object through which a configuration tool announces itself ("Server" role), so that the
// host is not ended from its tray menu while the tool is open.
class TSvcInvoker : public TAutomationObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brevant.Tarnwick.ISvcInvoker")
public:
    TSvcInvoker(TServerCount &serverCount, const QString &owner, QObject *parent = nullptr);
    ~TSvcInvoker() override;

    const QString &Role() const { return FRole; }

public Q_SLOTS:
    void RegService();
    void RegServer();

private:
    void SetRole(const QString &role);

    TServerCount &FServerCount;
    QString FRole;
};
