/*
 * Writes and removes the activation file in one folder, fixed at construction. Register and
 * Unregister both use FilePath, so they meet on the same file only when built with the same
 * folder.
 */
#include "host/app/DBusActivationFile.h"

#include "common/QuillonError.h"
#include "common/system/ExecLine.h"
#include "common/system/TextFile.h"

#include <QDir>

namespace {
const QString FileName = QStringLiteral("com.brevant.Tarnwick.service");
}

DBusActivationFile::DBusActivationFile(QString folder)
    : FFolder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
{}

QString DBusActivationFile::DefaultFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty variable counts as unset, which gives ~/.local/share/dbus-1/services.
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/dbus-1/services");
}

QString DBusActivationFile::FilePath() const
{
    return FFolder + u'/' + FileName;
}

void DBusActivationFile::Register(const QString &executable)
{
    // The template's name is derived from FileName, so renaming one means renaming the other.
    WriteTextFile(FilePath(),
                  FillExecTemplate(LoadTemplate(FileName + QStringLiteral(".in")), executable));
}

void DBusActivationFile::Unregister()
{
    if (!RemoveFileIfPresent(FilePath()))
        throw QuillonError(QStringLiteral("Cannot remove %1").arg(FilePath()));
}
