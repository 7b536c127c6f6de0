#include "common/system/InstanceLockFile.h"

#include "common/QuillonError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read-only is enough for flock and lets anyone probe a lock file that another user made.
// O_NOFOLLOW and O_NONBLOCK keep a planted link or pipe in a shared folder from misleading or
// stalling us.
constexpr int OpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

int OpenOrCreate(const QByteArray &path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.constData(), OpenFlags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        // A shared sticky folder refuses O_CREAT on another user's file, so create only if absent.
        const int created = ::open(path.constData(), OpenFlags | O_CREAT | O_EXCL, 0644);
        // Whatever the umask: every user must be able to open the file to probe it.
        if (created >= 0)
            ::fchmod(created, 0644);
        if (created >= 0 || errno != EEXIST)
            return created;
    }
    return -1;
}

} // namespace

InstanceLockFile::InstanceLockFile(QString filePath) : FFilePath(std::move(filePath)) {}

InstanceLockFile::~InstanceLockFile()
{
    Release();
}

bool InstanceLockFile::TryAcquire()
{
    if (IsAcquired())
        return true;
    const int fd = OpenOrCreate(QFile::encodeName(FFilePath));
    if (fd < 0) {
        const int error = errno;
        throw QuillonError(QStringLiteral("Cannot open the lock file %1: %2")
                               .arg(FFilePath, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        throw QuillonError(QStringLiteral("Cannot lock %1: %2")
                               .arg(FFilePath, QString::fromLocal8Bit(std::strerror(error))));
    }
    FFd = fd;
    return true;
}

void InstanceLockFile::Release()
{
    if (FFd < 0)
        return;
    // The file stays: removing it would race with a process that has just opened it.
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

bool InstanceLockFile::IsHeld(const QString &filePath)
{
    const int fd = ::open(QFile::encodeName(filePath).constData(), OpenFlags);
    if (fd < 0)
        return false;
    // A shared probe never stands in the way of another prober.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
