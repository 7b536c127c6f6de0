#pragma once

#include "common/system/IInstanceLock.h"

#include <QString>
#include <memory>

// Instance names the programs register under while they run.
inline const QString TarnwickWindowClass = QStringLiteral("TSvcForm");
inline const QString PelloryWindowClass = QStringLiteral("TCnfgMain");

// Finds running programs by class and title, and makes the registrations they hold.
class IInstanceRegistry
{
public:
    virtual ~IInstanceRegistry() = default;

    // An empty title matches a registration with any title.
    virtual bool Exists(const QString &className, const QString &title) const = 0;
    // The registration is not taken yet: call TryAcquire, which is the atomic single-instance test.
    virtual std::unique_ptr<IInstanceLock> CreateLock(const QString &className,
                                                      const QString &title) const = 0;
};
