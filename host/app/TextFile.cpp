/*
 * Writes a text file whole, making its folder first, and removes a file with absence counted as
 * success.
 */
#include "TextFile.h"

#include "QuillonError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void WriteTextFile(const QString &path, const QString &text)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw QuillonError(QStringLiteral("Cannot create the folder %1").arg(folder));
    // The text goes to a temporary file that replaces the target at commit(), so a failed write
    // keeps the former content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw QuillonError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    file.write(text.toUtf8());
    if (!file.commit())
        throw QuillonError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

bool RemoveFileIfPresent(const QString &path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}
