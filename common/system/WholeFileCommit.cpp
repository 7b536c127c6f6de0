/*
 * Compares the temporary file's size on disk with the expected byte count before it may replace
 * the target.
 */
#include "common/system/WholeFileCommit.h"

#include <QSaveFile>
#include <sys/stat.h>

QString CommitWholeFile(QSaveFile &file, qint64 expectedSize)
{
    struct stat status = {};
    // Flushed first, because fstat does not count bytes still in Qt's buffer.
    const bool whole = file.flush() && fstat(file.handle(), &status) == 0 &&
                       static_cast<qint64>(status.st_size) == expectedSize;
    if (!whole) {
        file.cancelWriting();
        return QStringLiteral("the file could not be written whole");
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
