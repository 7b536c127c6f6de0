#include "SystemBusPolicy.h"

#include "ExecLine.h"
#include "QuillonError.h"
#include "TextFile.h"

SystemBusPolicy::SystemBusPolicy(QString folder) : FFolder(std::move(folder))
{
    if (FFolder.isEmpty())
        FFolder = qEnvironmentVariable("QUILLON_DBUS_SYSTEM_DIR");
    if (FFolder.isEmpty())
        FFolder = QStringLiteral("/etc/dbus-1/system.d");
}

QString SystemBusPolicy::FilePath() const
{
    return FFolder + QStringLiteral("/com.brevant.Tarnwick.conf");
}

bool SystemBusPolicy::Install() const
{
    try {
        WriteTextFile(FilePath(), LoadTemplate(QStringLiteral("com.brevant.Tarnwick.conf")));
        return true;
    } catch (const QuillonError &) {
        return false;
    }
}

bool SystemBusPolicy::Remove() const
{
    return RemoveFileIfPresent(FilePath());
}
