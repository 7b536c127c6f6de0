/*
 * Installs a program as a systemd service by writing a unit file and running systemctl, and takes
 * it away again. The unit file alone decides whether a service counts as installed; systemctl is
 * not asked. Each systemctl call blocks until the command ends or its time limit passes.
 */
#include "SystemdServiceManager.h"

#include "ExecLine.h"
#include "QuillonError.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QProcess>

namespace {
constexpr int SystemctlTimeoutMs = 60000;

QString EnvOr(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}
} // namespace

SystemdServiceManager::Paths SystemdServiceManager::DefaultPaths()
{
    return {EnvOr("QUILLON_SYSTEMD_UNIT_DIR", QStringLiteral("/etc/systemd/system")),
            EnvOr("QUILLON_SYSTEMCTL", QStringLiteral("systemctl"))};
}

SystemdServiceManager::SystemdServiceManager(Paths paths) : FPaths(std::move(paths)) {}

QString SystemdServiceManager::UnitName(const QString &name)
{
    // The name Tarnwick gives tarnwick.service, so the case of the given name does not matter.
    return name.toLower() + QStringLiteral(".service");
}

QString SystemdServiceManager::UnitPath(const QString &name) const
{
    return FPaths.UnitFolder + u'/' + UnitName(name);
}

bool SystemdServiceManager::IsInstalled(const QString &name)
{
    return QFileInfo::exists(UnitPath(name));
}

bool SystemdServiceManager::CreateService(const QString &name, const QString &executable)
{
    try {
        WriteTextFile(
            UnitPath(name),
            FillExecTemplate(LoadTemplate(QStringLiteral("quillon.service.in")), executable));
    } catch (const QuillonError &) {
        return false;
    }
    // systemd must reread its units before it can enable the new one. Enabling sets up the start
    // with the machine; it does not start the service now.
    return Systemctl({QStringLiteral("daemon-reload")}) &&
           Systemctl({QStringLiteral("enable"), UnitName(name)});
}

bool SystemdServiceManager::DeleteService(const QString &name)
{
    // Stop and disable come while the unit file still exists, and their results are ignored so
    // that a service already stopped can still be removed. The final reload makes systemd drop the
    // deleted unit.
    Systemctl({QStringLiteral("stop"), UnitName(name)});
    Systemctl({QStringLiteral("disable"), UnitName(name)});
    const bool removed = RemoveFileIfPresent(UnitPath(name));
    Systemctl({QStringLiteral("daemon-reload")});
    return removed;
}

bool SystemdServiceManager::Systemctl(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(FPaths.Systemctl, arguments);
    // This is also false when systemctl could not be started.
    if (!process.waitForFinished(SystemctlTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
