#pragma once

#include "common/system/IInstanceRegistry.h"

// Registrations as lock files named after class and title. Tarnwick's class is machine-wide
// (/run/lock unless QUILLON_LOCK_DIR), any other class lives in the user's session
// ($XDG_RUNTIME_DIR).
class LockFileRegistry : public IInstanceRegistry
{
public:
    // A non-empty folder holds the lock files of every class (tests).
    explicit LockFileRegistry(QString folder = {});

    bool Exists(const QString &className, const QString &title) const override;
    std::unique_ptr<IInstanceLock> CreateLock(const QString &className,
                                              const QString &title) const override;

    QString LockFilePath(const QString &className, const QString &title) const;
    QString FolderFor(const QString &className) const;

    static QString DefaultFolder(const QString &className);
    // Where the service takes Tarnwick's lock: the unit's RuntimeDirectory, which only root can
    // write (/run/quillon); without one, QUILLON_LOCK_DIR when set.
    static QString ServiceFolder();
    // Only letters, digits, "-" and "_" pass unchanged, so any class or title gives a safe name.
    static QString LockFileName(const QString &className, const QString &title);

private:
    QString FFolder;
};
