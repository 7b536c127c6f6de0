/*
 * Creates, deletes and queries systemd system units by writing unit files and running systemctl on
 * them. Each step reports its failure as a text, empty meaning success, and Succeeded turns that
 * text into the bool the caller returns while keeping it for LastError. Creating writes the unit
 * file, then reloads and enables; deleting stops and disables while the file is still there, then
 * removes it and reloads.
 */
#include "common/system/SystemdServiceManager.h"

#include "common/QuillonError.h"
#include "common/system/ExecLine.h"
#include "common/system/TextFile.h"

#include <QFileInfo>
#include <QProcess>

namespace {
constexpr int SystemctlTimeoutMs = 60000;

QString EnvOr(const char *name, const QString &fallback)
{
    // A variable that is set but empty counts as unset, so it cannot blank the folder or the
    // program name.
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
    // Lower-cased, so "Quillon" and "quillon" both give "quillon.service" and reach the same unit
    // file.
    return name.toLower() + QStringLiteral(".service");
}

QString SystemdServiceManager::UnitPath(const QString &name) const
{
    return FPaths.UnitFolder + u'/' + UnitName(name);
}

bool SystemdServiceManager::IsInstalled(const QString &name)
{
    // The file is looked for first, so systemctl is not run for a unit missing from our folder. A
    // unit that is there but disabled counts as not installed.
    return Exists(name) &&
           Systemctl({QStringLiteral("is-enabled"), QStringLiteral("--quiet"), UnitName(name)})
               .isEmpty();
}

bool SystemdServiceManager::Exists(const QString &name)
{
    return QFileInfo::exists(UnitPath(name));
}

bool SystemdServiceManager::CreateService(const QString &name, const QString &executable)
{
    FLastError.clear();
    try {
        WriteTextFile(
            UnitPath(name),
            FillUnitTemplate(LoadTemplate(QStringLiteral("quillon.service.in")), executable));
    } catch (const QuillonError &error) {
        return Succeeded(error.message());
    }
    // systemd must reread its unit files before it is asked to enable the new one. The && stops at
    // the first failing step, so FLastError holds that step's reason.
    return Succeeded(Systemctl({QStringLiteral("daemon-reload")})) &&
           Succeeded(Systemctl({QStringLiteral("enable"), UnitName(name)}));
}

bool SystemdServiceManager::DeleteService(const QString &name)
{
    FLastError.clear();
    // A service that is not running cannot be stopped, which is no reason to keep it.
    Systemctl({QStringLiteral("stop"), UnitName(name)});
    // On failure the unit file stays in place, so the deletion can be tried again.
    if (!Succeeded(Systemctl({QStringLiteral("disable"), UnitName(name)})))
        return false;
    if (!RemoveFileIfPresent(UnitPath(name)))
        return Succeeded(QStringLiteral("Cannot remove %1").arg(UnitPath(name)));
    return Succeeded(Systemctl({QStringLiteral("daemon-reload")}));
}

bool SystemdServiceManager::Succeeded(const QString &failure)
{
    if (failure.isEmpty())
        return true;
    FLastError = failure;
    return false;
}

QString SystemdServiceManager::Systemctl(const QStringList &arguments) const
{
    const QString command = QStringLiteral("systemctl ") + arguments.join(u' ');
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(FPaths.Systemctl, arguments);
    if (!process.waitForStarted(SystemctlTimeoutMs))
        return QStringLiteral("%1: %2").arg(command, process.errorString());
    if (!process.waitForFinished(SystemctlTimeoutMs)) {
        // After the kill, the second wait lets the child end before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not finish").arg(command);
    }
    // Checked before the exit code, which means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 crashed").arg(command);
    if (process.exitCode() != 0)
        return QStringLiteral("%1 failed with exit code %2").arg(command).arg(process.exitCode());
    return {};
}
