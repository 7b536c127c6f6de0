/*
 * Adapts the session controller to the interface that the tray and its controller work with, so
 * that they depend on neither its type nor its header.
 */
#pragma once

#include "host/app/IHostSession.h"

class TSessionController;

// The session controller as the shell sees it.
class TSessionHost : public IHostSession
{
public:
    explicit TSessionHost(TSessionController &session) : FSession(session) {}

    void UserSignIn() override;
    void UserSignOut() override;
    bool TryUserSignOut() override;
    void HeartbeatTick() override;
    void RecordError(const QString &message) override;
    void SetHeartbeatCounter(int value) override;
    QString ServiceError() const override;
    UserState CurrentState() const override;
    int CurrentUserId() const override;
    bool NetworkOnline() const override;
    bool HasActiveUser() const override;
    QString ActiveDomain() const override;
    QString AppVersion() const override;

private:
    // Borrowed, not owned: the controller has to outlive this object.
    TSessionController &FSession;
};
