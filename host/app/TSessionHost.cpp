/*
 * Passes each call from the shell straight on to the session controller, adding no state, checks
 * or error handling of its own. Results come back unchanged, and anything the controller throws
 * reaches the caller, so handling a QuillonError is left to the code that holds the interface.
 */
#include "host/app/TSessionHost.h"

#include "host/session/TSessionController.h"

void TSessionHost::UserSignIn()
{
    FSession.UserSignIn();
}

void TSessionHost::UserSignOut()
{
    FSession.UserSignOut();
}

bool TSessionHost::TryUserSignOut()
{
    return FSession.TryUserSignOut();
}

void TSessionHost::HeartbeatTick()
{
    FSession.HeartbeatTick();
}

void TSessionHost::RecordError(const QString &message)
{
    FSession.RecordError(message);
}

void TSessionHost::SetHeartbeatCounter(int value)
{
    FSession.SetHeartbeatCounter(value);
}

QString TSessionHost::ServiceError() const
{
    return FSession.ServiceError();
}

UserState TSessionHost::CurrentState() const
{
    return FSession.CurrentState();
}

int TSessionHost::CurrentUserId() const
{
    return FSession.CurrentUserId();
}

bool TSessionHost::NetworkOnline() const
{
    // The one call whose name differs between the two sides.
    return FSession.IsOnline();
}

bool TSessionHost::HasActiveUser() const
{
    return FSession.HasActiveUser();
}

QString TSessionHost::ActiveDomain() const
{
    return FSession.ActiveDomain();
}

QString TSessionHost::AppVersion() const
{
    return FSession.AppVersion();
}
