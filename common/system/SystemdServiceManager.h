#pragma once

#include "common/system/IServiceManager.h"

#include <QString>
#include <QStringList>

// systemd system units. The unit folder and the systemctl program can be replaced (packaging,
// tests); by default they are /etc/systemd/system and "systemctl".
class SystemdServiceManager : public IServiceManager
{
public:
    struct Paths
    {
        QString UnitFolder;
        QString Systemctl;
    };
    // QUILLON_SYSTEMD_UNIT_DIR and QUILLON_SYSTEMCTL override the defaults.
    static Paths DefaultPaths();

    explicit SystemdServiceManager(Paths paths = DefaultPaths());

    bool IsInstalled(const QString &name) override;
    bool Exists(const QString &name) override;
    bool CreateService(const QString &name, const QString &executable) override;
    bool DeleteService(const QString &name) override;
    QString LastError() const override { return FLastError; }

    QString UnitPath(const QString &name) const;
    static QString UnitName(const QString &name);

private:
    // Empty when the command succeeded, otherwise what went wrong.
    QString Systemctl(const QStringList &arguments) const;
    // Records the failure; true when there was none.
    bool Succeeded(const QString &failure);

    Paths FPaths;
    QString FLastError;
};
