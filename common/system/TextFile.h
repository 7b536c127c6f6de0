#pragma once

#include <QString>

// Writes a small text file atomically; throws QuillonError with the reason when it cannot.
void WriteTextFile(const QString &path, const QString &text);

// Removes a file; a file that is not there counts as removed.
bool RemoveFileIfPresent(const QString &path);
