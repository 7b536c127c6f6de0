/*
 * Checks the owner and write permissions of each step from "/" down to a file and returns the
 * first objection as text. UntrustedReason walks the path as written, then resolves it and walks
 * the target too when that differs.
 */
#include "common/system/TrustedPath.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

QString Describe(const QString &path, const struct stat &info, uid_t trustedOwner)
{
    if (S_ISLNK(info.st_mode))
        return {};
    if (info.st_uid != 0 && info.st_uid != trustedOwner)
        return QStringLiteral("%1 is owned by uid %2, not by root").arg(path).arg(info.st_uid);
    // Mode 0775 is reported as writable by its group and 0777 by every user, while a folder of
    // mode 1777 passes. The sticky bit excuses folders only; a file that carries it is still
    // reported.
    const bool others = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!others || (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)))
        return {};
    return QStringLiteral("%1 is writable by %2")
        .arg(path,
             (info.st_mode & S_IWOTH) ? QStringLiteral("every user") : QStringLiteral("its group"));
}

// Every prefix of an absolute path, "/" first, the path itself last.
QStringList Chain(const QString &path)
{
    // "/usr/bin/x" gives "/", "/usr", "/usr/bin" and "/usr/bin/x"; doubled slashes add no step.
    QStringList chain{QStringLiteral("/")};
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString prefix;
    for (const QString &part : parts) {
        prefix += u'/' + part;
        chain.append(prefix);
    }
    return chain;
}

QString CheckChain(const QString &path, uid_t trustedOwner)
{
    for (const QString &step : Chain(path)) {
        struct stat info = {};
        // lstat looks at a link itself rather than at its target. A step that cannot be examined
        // is a reason too, so a missing file is refused.
        if (::lstat(QFile::encodeName(step).constData(), &info) != 0)
            return QStringLiteral("Cannot check %1: %2")
                .arg(step, QString::fromLocal8Bit(std::strerror(errno)));
        const QString reason = Describe(step, info, trustedOwner);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

} // namespace

QString UntrustedReason(const QString &path, uid_t trustedOwner)
{
    if (!path.startsWith(u'/'))
        return QStringLiteral("%1 is not an absolute path").arg(path);
    // The path as written: a folder on the way that someone else may write would let them swap
    // a link or the file itself.
    QString reason = CheckChain(path, trustedOwner);
    if (!reason.isEmpty())
        return reason;
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return QStringLiteral("Cannot check %1: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    const QString target = QFile::decodeName(resolved);
    // When the resolved path is the same, a second walk would only repeat the steps already
    // checked.
    return target == path ? QString() : CheckChain(target, trustedOwner);
}
