#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

// The permission bits of PATH, or -1 when it cannot be read.
inline int FileMode(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}
