/*
 * Installs and removes the policy file in a folder chosen once, at construction, so both act on
 * the same path.
 */
#include "host/app/SystemBusPolicy.h"

#include "common/QuillonError.h"
#include "common/system/ExecLine.h"
#include "common/system/TextFile.h"

SystemBusPolicy::SystemBusPolicy(QString folder) : FFolder(std::move(folder))
{
    // The argument wins over the variable, and the variable over the system folder; an empty value
    // counts as not given.
    if (FFolder.isEmpty())
        FFolder = qEnvironmentVariable("QUILLON_DBUS_SYSTEM_DIR");
    if (FFolder.isEmpty())
        FFolder = QStringLiteral("/etc/dbus-1/system.d");
}

QString SystemBusPolicy::FilePath() const
{
    return FFolder + QStringLiteral("/com.brevant.Tarnwick.conf");
}

void SystemBusPolicy::Install() const
{
    WriteTextFile(FilePath(), LoadTemplate(QStringLiteral("com.brevant.Tarnwick.conf")));
}

void SystemBusPolicy::Remove() const
{
    if (!RemoveFileIfPresent(FilePath()))
        throw QuillonError(QStringLiteral("Cannot remove %1").arg(FilePath()));
}
