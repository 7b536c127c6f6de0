#pragma once

#include "common/system/IInstanceLock.h"

#include <QString>

// Registration held as an flock on a file: the kernel drops it when the holder exits or crashes,
// so a left-over file never counts as a running program.
class InstanceLockFile : public IInstanceLock
{
public:
    explicit InstanceLockFile(QString filePath);
    ~InstanceLockFile() override;
    InstanceLockFile(const InstanceLockFile &) = delete;
    InstanceLockFile &operator=(const InstanceLockFile &) = delete;

    bool TryAcquire() override;
    void Release() override;
    bool IsAcquired() const override { return FFd >= 0; }

    QString FilePath() const { return FFilePath; }

    // True when any process, this one included, holds the lock on that file.
    static bool IsHeld(const QString &filePath);

private:
    QString FFilePath;
    int FFd = -1;
};
