#pragma once

#include "common/profile/TXMLApplicationType.h"
#include "common/profile/TXMLUserType.h"
#include "host/session/TAccountKeys.h"
#include "host/session/TPublishedState.h"
#include "host/session/TSessionOptions.h"
#include "host/session/UserState.h"

#include <QObject>
#include <QScopeGuard>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

class IUserOperation;
class TNetworkState;

// The session's locks: standard mutexes, so that ThreadSanitizer sees every hand-over.
using TSessionMutex = std::recursive_mutex;
using TSessionLocker = std::lock_guard<TSessionMutex>;

// The session of the one account that Tarnwick keeps online: the loaded profiles, the active
// user, the proxy of the user service, the network detector, the sign-in state and the last error.
// The program creates one and calls InitService; it lives on the main thread.
//
// Two locks, both recursive (an operation may call another):
// - OperationLock() is held for the whole run of every operation that reaches the user service or
//   changes the account (sign-in and sign-out, HeartbeatTick on the heartbeat worker, ChangeUser,
//   the automation objects' remote calls), so those never interleave.
// - Lock() guards the documents and the session's fields. It is only ever held briefly and never
//   across a remote call, so local reads and saves answer while a remote call is stalled.
// OperationLock() is always taken first; never take it while holding Lock(). Fields are written
// holding both, so a holder of either may read them; documents are touched only under Lock().
// Nothing done under either lock waits for another thread (callState is a signal that the
// sender never waits for).
//
// The readers of the published state (CurrentState, CurrentUserId, ServiceInitialized,
// ServiceError, IsOnline, HasActiveUser, ActiveDomain, AppVersion) take no part in that lock:
// they answer from what the operations last published, so they never wait for a remote call.
class TSessionController : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 InitialHeartbeatCounter = 65535;
    // HeartBeat and AutoConnect of every account that ChangeUser fetches from the service.
    static constexpr qint32 NewUserHeartBeat = 300;

    explicit TSessionController(TSessionOptions options = {}, QObject *parent = nullptr);
    // Signs out when signed in and online, then releases everything.
    ~TSessionController() override;

    // Start-up load: the detector, AppProfile.xml, the proxy, UserProfile.xml, the active user.
    // Never throws: a failure is recorded in ServiceError (string 530) and ServiceInitialized
    // stays false.
    void InitService();
    // Teardown: signs out when signed in and online, drops the proxy and the detector. The
    // documents stay loaded until the next InitService. Never throws.
    void DoneService();
    // Signs the active user in with its stored key while online. Errors of the remote calls are
    // recorded in ServiceError and swallowed; an unusable service host throws.
    void UserSignIn();
    // Sends LogOut while online, then the state becomes usInactive (or stays usNoUser). A failed
    // LogOut throws after the state has been set, and CurrentUserId keeps its value.
    void UserSignOut();
    // One tick of the one-second heartbeat timer; called on the heartbeat worker. Never throws.
    void HeartbeatTick();
    void RecordError(const QString &message);
    // Makes the account that RegKey names the active user, fetching it from the service when it
    // is not stored yet, records its key and restarts the session. A stored account whose stored
    // key differs is switched to only after the service has accepted the new key. Throws
    // QuillonError with the texts of 520, 521, 537 or the service's message; nothing is saved on
    // failure.
    void ChangeUser(const QString &RegKey);

    // The detector's events.
    void NetworkOnline();
    void NetworkOffline();

    // Called by the proxy around each remote call: emits callState(phase).
    void NotifyCallState(int phase);

    // Shortens the bounds of every later call to the user service to at most seconds, for a
    // sign-out that must not hold up an ending program.
    void BoundRemoteCalls(long seconds);

    // UserSignOut unless an operation is running; false when it did not run.
    bool TryUserSignOut();

    // The detector's verdict as it is made, before the session acts on it.
    void PublishOnline(bool online);
    // Publishes the state again; for callers that changed the active user's elements themselves.
    void PublishState();

    UserState CurrentState() const;
    qint32 CurrentUserId() const;
    qint32 RanNum() const;
    bool ServiceInitialized() const;
    QString ServiceError() const;
    // The detector's last verdict; false while there is no detector.
    bool IsOnline() const;
    qint32 HeartbeatCounter() const;
    void SetHeartbeatCounter(qint32 value);
    bool HasActiveUser() const;
    // The Domain of the active user's UserInfo; empty without an active user.
    QString ActiveDomain() const;
    // The Version of the application profile; empty when it is not loaded.
    QString AppVersion() const;

    // The rest is for operations made of several steps (the automation objects): hold Lock()
    // for as long as the returned handles are used, and never across a remote call:
    //     TSessionLocker lock(session.Lock());
    // A remote call through UserOperation() is made holding OperationLock() (taken first).
    TSessionMutex &Lock() const { return FLock; }
    TSessionMutex &OperationLock() const { return FOperationLock; }
    // Null handles while not loaded.
    TXMLApplicationType AppDoc() const;
    TXMLUsersType UsersDoc() const;
    TXMLUserType ActiveUser() const;
    // Null while there is none.
    IUserOperation *UserOperation() const;
    TNetworkState *NetworkState() const;
    // Writes the whole user profile back to UserProfile.xml, atomically.
    void SaveUserProfile();
    TAccountKeys AccountKeys() const;

    static QString AppProfilePath();
    static QString UserProfilePath();
    static QString AccountKeysPath();

Q_SIGNALS:
    // 0 when a remote call starts, 1 when it completed without error. Emitted on the thread that
    // makes the call, with the lock held: connect it queued (or automatically from an object on
    // the main thread), never blocking.
    void callState(int phase);

private:
    void LoadProfiles();
    void ReplaceUserOperation(const QString &host);
    void DestroyNetworkState();
    TXMLUserType FindUser(qint32 sequence) const;
    QString FetchUserInfo(const QString &RegKey);
    TXMLUserType AppendFetchedUser(const QString &received);
    qint32 LocalAddress() const;
    void VerifyReplacementKey(qint32 sequence, const QString &RegKey);
    void SwitchToUser(qint32 sequence, const QString &RegKey,
                      const std::optional<QString> &received);
    void SetServiceError(const QString &text);
    bool DetectorOnline() const;
    // Publishes the state when the calling operation ends, however it ends.
    auto PublishOnExit()
    {
        return qScopeGuard([this] { PublishState(); });
    }

    TSessionOptions FOptions;
    mutable TSessionMutex FOperationLock;
    mutable TSessionMutex FLock;

    TXMLApplicationType FAppDoc;
    TXMLNode FUsersDoc;
    TXMLUserType FActiveUser;
    std::unique_ptr<IUserOperation> FUserOperation;
    QString FServiceHost;
    TNetworkState *FNetworkState = nullptr;
    UserState FCurrentState = usNoUser;
    qint32 FCurrentUserId = 0;
    qint32 FRanNum = 0;
    bool FServiceInitialized = false;
    QString FServiceError;
    qint32 FHeartbeatCounter = InitialHeartbeatCounter;
    TPublishedState FPublished;
};
