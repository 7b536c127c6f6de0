#pragma once

#include "host/session/UserState.h"

#include <QString>

// What Tarnwick's shell needs from the session controller. The controller lives on the main
// thread; HeartbeatTick alone is called from the heartbeat worker.
class IHostSession
{
public:
    virtual ~IHostSession() = default;

    virtual void UserSignIn() = 0;
    virtual void UserSignOut() = 0;
    // UserSignOut unless the session is busy with an operation; false when it did not run.
    virtual bool TryUserSignOut()
    {
        UserSignOut();
        return true;
    }
    virtual void HeartbeatTick() = 0;
    virtual void RecordError(const QString &message) = 0;
    virtual void SetHeartbeatCounter(int value) = 0;

    virtual QString ServiceError() const = 0;
    virtual UserState CurrentState() const = 0;
    virtual int CurrentUserId() const = 0;
    virtual bool NetworkOnline() const = 0;
    virtual bool HasActiveUser() const = 0;
    // The Domain of the active user's UserInfo; empty without an active user.
    virtual QString ActiveDomain() const = 0;
    // The Version of the application profile.
    virtual QString AppVersion() const = 0;
};
