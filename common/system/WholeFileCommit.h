#pragma once

#include <QString>

class QSaveFile;

// Commits a QSaveFile only when everything written reached the disk. Qt reports a write cut
// short by a full disk or a file size limit as complete, and commit() would then replace the old
// file with a truncated one. Returns an empty text on success, otherwise why nothing was replaced.
QString CommitWholeFile(QSaveFile &file, qint64 expectedSize);
