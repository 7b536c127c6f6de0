/*
 * Writes and removes small text files; a failed write throws, while a failed removal returns
 * false.
 */
#include "common/system/TextFile.h"

#include "common/QuillonError.h"
#include "common/system/WholeFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void WriteTextFile(const QString &path, const QString &text)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw QuillonError(QStringLiteral("Cannot create the folder %1").arg(folder));
    // The text goes to a temporary file that replaces the target only at commit, so a throw before
    // that leaves the old file as it was.
    QSaveFile file(path);
    // Units, bus and activation files and autostart entries are read by others; whatever the
    // umask, only the owner writes them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                             QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther))
        throw QuillonError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // The size to check is in UTF-8 bytes, not characters: "é" is one character but two bytes.
    const QByteArray content = text.toUtf8();
    file.write(content);
    if (const QString error = CommitWholeFile(file, content.size()); !error.isEmpty())
        throw QuillonError(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

bool RemoveFileIfPresent(const QString &path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}
