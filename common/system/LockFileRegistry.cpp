/*
 * Turns a class and a title into a lock file path and judges a registration by the lock on that
 * file, not by the file's presence. Exists and CreateLock both go through LockFilePath, so they
 * agree on the file as long as the folder is the same. Without a folder from the constructor, the
 * environment is read again at each call.
 */
#include "common/system/LockFileRegistry.h"

#include "common/system/InstanceLockFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace {

const QString LockFilePrefix = QStringLiteral("quillon-");
const QString LockFileSuffix = QStringLiteral(".lock");
const QChar TitleSeparator = QLatin1Char('+');
// Counted after encoding. Two parts of this length, with prefix, separator and suffix, give 8 +
// 100 + 1 + 100 + 5 = 214 characters.
constexpr qsizetype MaxEncodedPart = 100;

// Neither "+" nor "~" survives the encoding, so names cannot collide across parts.
QString EncodePart(const QString &part)
{
    QString encoded;
    const QByteArray utf8 = part.toUtf8();
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            encoded += QLatin1Char(byte);
        else
            encoded += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    // A longer part is replaced by "~" and the 64 hex digits of its hash. The mark keeps it apart
    // from a short part that happens to consist of the same digits.
    if (encoded.size() <= MaxEncodedPart)
        return encoded;
    // Keeps the whole name below the file system's limit.
    return QLatin1Char('~') +
           QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex());
}

} // namespace

LockFileRegistry::LockFileRegistry(QString folder) : FFolder(std::move(folder)) {}

QString LockFileRegistry::DefaultFolder(const QString &className)
{
    if (className == TarnwickWindowClass) {
        const QString overridden = qEnvironmentVariable("QUILLON_LOCK_DIR");
        return overridden.isEmpty() ? QStringLiteral("/run/lock") : overridden;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString LockFileRegistry::ServiceFolder()
{
    // systemd hands the unit's RuntimeDirectory over as a colon-separated list.
    const QString runtime = qEnvironmentVariable("RUNTIME_DIRECTORY").section(u':', 0, 0);
    if (!runtime.isEmpty())
        return runtime;
    const QString overridden = qEnvironmentVariable("QUILLON_LOCK_DIR");
    return overridden.isEmpty() ? QStringLiteral("/run/quillon") : overridden;
}

QString LockFileRegistry::LockFileName(const QString &className, const QString &title)
{
    QString name = LockFilePrefix + EncodePart(className);
    // An untitled registration has no separator, as in "quillon-TSvcForm.lock", so it is a
    // different file from any titled one.
    if (!title.isEmpty())
        name += TitleSeparator + EncodePart(title);
    return name + LockFileSuffix;
}

QString LockFileRegistry::FolderFor(const QString &className) const
{
    return FFolder.isEmpty() ? DefaultFolder(className) : FFolder;
}

QString LockFileRegistry::LockFilePath(const QString &className, const QString &title) const
{
    return FolderFor(className) + QLatin1Char('/') + LockFileName(className, title);
}

bool LockFileRegistry::Exists(const QString &className, const QString &title) const
{
    if (InstanceLockFile::IsHeld(LockFilePath(className, title)))
        return true;
    // A given title has to match exactly. Only an empty one goes on to search the titled files of
    // the class.
    if (!title.isEmpty())
        return false;
    const QString folder = FolderFor(className);
    // The separator before the star keeps out a class whose name merely begins with this one, such
    // as "TSvcForm2" for "TSvcForm".
    const QString withAnyTitle =
        LockFilePrefix + EncodePart(className) + TitleSeparator + QLatin1Char('*') + LockFileSuffix;
    const QStringList candidates =
        QDir(folder).entryList({withAnyTitle}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &candidate : candidates) {
        // A matching file may be a left-over, so its lock is probed too. A missing folder lists
        // nothing and the answer is false.
        if (InstanceLockFile::IsHeld(folder + QLatin1Char('/') + candidate))
            return true;
    }
    return false;
}

std::unique_ptr<IInstanceLock> LockFileRegistry::CreateLock(const QString &className,
                                                            const QString &title) const
{
    return std::make_unique<InstanceLockFile>(LockFilePath(className, title));
}
