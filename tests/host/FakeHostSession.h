/*
 * Stands in for a host session: a test writes the public fields, the getters hand them back, and
 * sign-ins, sign-outs and heartbeats are counted. The mutex covers the heartbeat count and thread
 * alone, so these two can be read while another thread ticks; the other fields have no lock.
 */
#pragma once

#include "common/QuillonError.h"
#include "host/app/IHostSession.h"

#include <QMutex>
#include <QThread>
#include <atomic>

// A session whose state a test sets directly; counts what the shell asks of it.
class FakeHostSession : public IHostSession
{
public:
    void UserSignIn() override
    {
        // Counted before the error check, so a refused sign-in counts too; it leaves State as it
        // was.
        ++SignIns;
        if (!SignInError.isEmpty())
            throw QuillonError(SignInError);
        State = usActive;
    }
    void UserSignOut() override
    {
        ++SignOuts;
        // State changes before the throw and UserId after it, so a failed sign-out ends the active
        // state but keeps the id.
        State = HasUser ? usInactive : usNoUser;
        if (!SignOutError.isEmpty())
            throw QuillonError(SignOutError);
        UserId = 0;
    }
    void HeartbeatTick() override
    {
        QMutexLocker lock(&FLock);
        ++Heartbeats;
        // Lets a test tell which thread the heartbeat ran on.
        HeartbeatThread = QThread::currentThread();
    }
    void RecordError(const QString &message) override { Error = message; }
    void SetHeartbeatCounter(int value) override { HeartbeatCounter = value; }

    QString ServiceError() const override { return Error; }
    UserState CurrentState() const override { return State; }
    int CurrentUserId() const override { return UserId; }
    bool NetworkOnline() const override { return Online; }
    bool HasActiveUser() const override { return HasUser; }
    QString ActiveDomain() const override { return Domain; }
    QString AppVersion() const override { return Version; }

    int HeartbeatCount() const
    {
        QMutexLocker lock(&FLock);
        return Heartbeats;
    }
    QThread *LastHeartbeatThread() const
    {
        QMutexLocker lock(&FLock);
        return HeartbeatThread;
    }

    // A signed-in user of the given domain.
    void SignedIn(const QString &domain)
    {
        HasUser = true;
        Domain = domain;
        State = usActive;
        UserId = 7;
        Online = true;
    }

    QString Error;
    UserState State = usNoUser;
    int UserId = 0;
    bool Online = false;
    bool HasUser = false;
    QString Domain;
    QString Version = QStringLiteral("1.0.0");
    int HeartbeatCounter = 0;
    int SignIns = 0;
    int SignOuts = 0;
    // While not empty, each UserSignIn() throws this text.
    QString SignInError;
    QString SignOutError;

private:
    // Mutable, so that the const getters can lock it.
    mutable QMutex FLock;
    int Heartbeats = 0;
    QThread *HeartbeatThread = nullptr;
};
