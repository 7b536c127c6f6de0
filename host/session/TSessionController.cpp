/*
 * Signs the active account in and out of the service as the detector's verdict changes, repeats
 * the online notice and switches accounts. InitService creates the detector, loads both profiles
 * and picks the active user; NetworkOnline and NetworkOffline then drive UserSignIn and
 * UserSignOut, while HeartbeatTick sends the notices. These run under FLock, which nested calls
 * take again, so it has to be recursive. Many getters read FPublished instead, so a change of
 * state has to be published to be seen. DoneService signs out and drops the detector, after which
 * InitService can start afresh.
 */
#include "host/session/TSessionController.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/profile/AppProfile.h"
#include "common/profile/TXMLDocument.h"
#include "common/profile/UserProfile.h"
#include "host/session/TNetworkState.h"
#include "host/session/TarnwickText.h"
#include "host/soap/UserSoapFace.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <limits>
#include <optional>
#include <string>

using Locker = TSessionLocker;

namespace {

const QChar CarriageReturn = QChar(13);

QString Text(TarnwickText::Id id)
{
    return LoadResText(quint16(id));
}

QString MessageOf(const std::exception &error)
{
    if (const auto *quillon = dynamic_cast<const QuillonError *>(&error))
        return quillon->message();
    return QString::fromLocal8Bit(error.what());
}

QString FirstHost(const TXMLApplicationType &app)
{
    const TXMLHostsType hosts = app.Hosts();
    if (hosts.Count() == 0)
        throw QuillonError(QStringLiteral("The application profile names no service host"));
    return hosts.Item(0);
}

// A User without a readable Sequence belongs to no account; it must not stop a change of user.
std::optional<qint32> SequenceOf(const TXMLUserType &user)
{
    try {
        return user.Sequence();
    } catch (const QuillonError &) {
        return std::nullopt;
    }
}

// The raw Sequence and Active attributes of each User, absent ones included.
struct TAttributeSnapshot
{
    std::optional<std::string> Sequence;
    std::optional<std::string> Active;
};

// An absent attribute gives none and an empty one an empty string, so that PutRawAttribute removes
// the first and keeps the second. The text is copied because later writes change the document.
std::optional<std::string> RawAttribute(const TXMLUserType &user, const char *name)
{
    const pugi::xml_attribute attribute = user.Node().attribute(name);
    return attribute ? std::optional<std::string>(attribute.value()) : std::nullopt;
}

void PutRawAttribute(const TXMLUserType &user, const char *name,
                     const std::optional<std::string> &value)
{
    pugi::xml_node node = user.Node();
    if (!value) {
        node.remove_attribute(name);
        return;
    }
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value->c_str());
}

QList<TAttributeSnapshot> SnapshotUsers(const TXMLUsersType &users)
{
    QList<TAttributeSnapshot> snapshot;
    for (int i = 0; i < users.Count(); ++i)
        snapshot.append(
            {RawAttribute(users.Item(i), "Sequence"), RawAttribute(users.Item(i), "Active")});
    return snapshot;
}

void RestoreUsers(const TXMLUsersType &users, const QList<TAttributeSnapshot> &snapshot)
{
    for (int i = 0; i < snapshot.size() && i < users.Count(); ++i) {
        PutRawAttribute(users.Item(i), "Sequence", snapshot[i].Sequence);
        PutRawAttribute(users.Item(i), "Active", snapshot[i].Active);
    }
}

// Multiplied in 64 bits and then clamped: 30 gives 30000, while 5000000 would give 5000000000 and
// becomes 4294967295. A negative value becomes 0, which ends the detector's periodic probes.
quint32 IntervalMsec(qint32 seconds)
{
    constexpr qint64 most = std::numeric_limits<quint32>::max();
    return quint32(qBound<qint64>(0, qint64(seconds) * 1000, most));
}

} // namespace

TSessionController::TSessionController(TSessionOptions options, QObject *parent)
    : QObject(parent), FOptions(std::move(options))
{
    if (!FOptions.Random) {
        // The session number and the user id together identify a session at the service, so
        // the number must not be guessable.
        FOptions.Random = [] { return QRandomGenerator::system()->generate(); };
    }
}

TSessionController::~TSessionController()
{
    // Comes first, while the operation, the user id and the detector that a sign-out needs still
    // exist.
    DoneService();
    Locker lock(FLock);
    const auto published = PublishOnExit();
    FServiceError.clear();
    FUserOperation.reset();
    FActiveUser = {};
    FUsersDoc = {};
    FAppDoc = {};
}

void TSessionController::InitService()
{
    Locker lock(FLock);
    const auto published = PublishOnExit();
    FServiceInitialized = false;
    FCurrentState = usNoUser;
    FAppDoc = {};
    FUsersDoc = {};
    FActiveUser = {};
    FUserOperation.reset();
    FCurrentUserId = 0;
    FRanNum = qint32(FOptions.Random());
    FServiceError.clear();
    // A failure is not thrown on: the caller finds it in ServiceError(), with ServiceInitialized()
    // false and the state at usNoUser.
    try {
        DestroyNetworkState();
        // A new detector starts offline.
        PublishOnline(false);
        // Needed before LoadProfiles, which sets its host, port and period. It belongs to the
        // calling thread, whose event loop has to run for the probes.
        FNetworkState = new TNetworkState(*this, FOptions.DefaultDetectHost);
        LoadProfiles();
    } catch (const std::exception &error) {
        FServiceError = Text(TarnwickText::InitPrefix) + CarriageReturn + MessageOf(error);
        return;
    }
    FCurrentState = FActiveUser.IsNull() ? usNoUser : usInactive;
    FServiceInitialized = true;
}

void TSessionController::LoadProfiles()
{
    FAppDoc = LoadApplication(AppProfilePath());
    const TXMLNetStateType netState = FAppDoc.NetState();
    FNetworkState->SetDetectHost(netState.Host());
    FNetworkState->SetDetectPort(quint32(netState.Port()));
    FNetworkState->SetDetectInterval(IntervalMsec(netState.Interval()));
    // Starts with the application's first host, so that ChangeUser has an operation even when no
    // user is active; UserSignIn switches to the active user's own host.
    ReplaceUserOperation(FirstHost(FAppDoc));

    const TXMLUsersType users = LoadUsers(UserProfilePath());
    FUsersDoc = users;
    for (int i = 0; i < users.Count(); ++i) {
        if (users.Item(i).Active()) {
            FActiveUser = users.Item(i);
            break;
        }
    }
}

void TSessionController::DoneService()
{
    Locker lock(FLock);
    const auto published = PublishOnExit();
    try {
        if (FCurrentUserId > 0 && DetectorOnline())
            UserSignOut();
        FUserOperation.reset();
        FCurrentUserId = 0;
    } catch (const std::exception &error) {
        RecordError(MessageOf(error));
    }
    DestroyNetworkState();
}

void TSessionController::DestroyNetworkState()
{
    // Never called from the detector's own events, so deleting it at once is safe.
    delete FNetworkState;
    FNetworkState = nullptr;
    PublishOnline(false);
}

void TSessionController::ReplaceUserOperation(const QString &host)
{
    // The hooks keep a bare this, so the operation must not outlive the controller. Assigning the
    // new one invalidates pointers that UserOperation() gave out earlier.
    TInvokerHooks hooks;
    hooks.NotifyCallState = [this](int phase) { NotifyCallState(phase); };
    hooks.SetServiceError = [this](const QString &text) { SetServiceError(text); };
    FUserOperation = CreateUserOperation(UserServiceUrl(host), hooks, FOptions.Transport);
}

void TSessionController::UserSignIn()
{
    Locker lock(FLock);
    const auto published = PublishOnExit();
    FServiceError.clear();
    if (!DetectorOnline() || FActiveUser.IsNull())
        return;
    ReplaceUserOperation(FActiveUser.LocalSetting().Host());
    try {
        const QString key = AccountKeys().KeyFor(FActiveUser.Sequence());
        if (!key.isEmpty())
            FCurrentUserId = FUserOperation->LogIn(key, FAppDoc.Language(), FRanNum);
        if (FCurrentUserId > 0) {
            // DetectorOnline() was true above, so FNetworkState is not null, and FLock, held since
            // then, keeps other threads from destroying it.
            FUserOperation->NotifyOnline(FCurrentUserId, FRanNum,
                                         qint32(FNetworkState->LocalAddr()),
                                         FActiveUser.UserInfo().OnlinePort());
        }
        FCurrentState = usActive;
    } catch (const std::exception &error) {
        // The proxy has recorded its failures; anything else (an unreadable key file) would
        // otherwise leave no trace.
        if (FServiceError.isEmpty())
            FServiceError = MessageOf(error);
    }
}

void TSessionController::UserSignOut()
{
    Locker lock(FLock);
    // Runs on a throw from LogOut as well, so a failed sign-out does not leave the state at
    // usActive. Declared after the lock, it publishes before FLock is released.
    const auto settleState = qScopeGuard([this] {
        FCurrentState = FActiveUser.IsNull() ? usNoUser : usInactive;
        PublishState();
    });
    if (DetectorOnline() && FUserOperation)
        FUserOperation->LogOut(FCurrentUserId, FRanNum);
    FCurrentUserId = 0;
}

void TSessionController::NetworkOnline()
{
    Locker lock(FLock);
    const auto published = PublishOnExit();
    try {
        if (!FActiveUser.IsNull() && FActiveUser.LocalSetting().AutoConnect())
            UserSignIn();
    } catch (const std::exception &error) {
        RecordError(MessageOf(error));
    }
}

void TSessionController::NetworkOffline()
{
    Locker lock(FLock);
    const auto published = PublishOnExit();
    FServiceError.clear();
    try {
        // TNetState clears its verdict before it emits OnOffline, so DetectorOnline() is false by
        // now and UserSignOut just resets the id and the state.
        UserSignOut();
    } catch (const std::exception &) {
        // Offline, so no LogOut was sent; nothing can fail that the user could act on.
    }
}

void TSessionController::HeartbeatTick()
{
    Locker lock(FLock);
    if (!DetectorOnline())
        return;
    const auto published = PublishOnExit();
    try {
        if (FCurrentUserId <= 0 || !FUserOperation)
            return;
        // With HeartBeat 3 and the counter at 0, three ticks raise it to 3 and the fourth sends,
        // so a notice goes out every HeartBeat + 1 ticks; with 0 every tick sends.
        if (FActiveUser.LocalSetting().HeartBeat() > FHeartbeatCounter) {
            ++FHeartbeatCounter;
            return;
        }
        // Reset before the call, so that after a failure the next attempt waits a full round too.
        FHeartbeatCounter = 0;
        const qint32 address = qint32(FNetworkState->LocalAddr());
        const TXMLUserInfoType info = FActiveUser.UserInfo();
        info.SetOnlineIP(address);
        FUserOperation->NotifyOnline(FCurrentUserId, FRanNum, address, info.OnlinePort());
    } catch (const std::exception &error) {
        RecordError(MessageOf(error));
    }
}

void TSessionController::RecordError(const QString &message)
{
    Locker lock(FLock);
    FServiceError = message;
    PublishState();
}

void TSessionController::SetServiceError(const QString &text)
{
    // The operation reaches this through its hook. Publishing at once shows readers the error
    // before the method holding FLock ends, and UserSignIn then keeps this text over the
    // exception's own.
    Locker lock(FLock);
    FServiceError = text;
    PublishState();
}

bool TSessionController::TryUserSignOut()
{
    // Gives up at once when another thread holds the lock; false means that nothing was done. An
    // error from LogOut inside UserSignOut reaches the caller.
    std::unique_lock lock(FLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    UserSignOut();
    return true;
}

void TSessionController::PublishOnline(bool online)
{
    // Must not take FLock: the detector reports here first, and its verdict would otherwise wait
    // behind a running operation.
    FPublished.PublishOnline(online);
}

void TSessionController::PublishState()
{
    Locker lock(FLock);
    TPublishedState::TValues values;
    values.State = FCurrentState;
    values.CurrentUserId = FCurrentUserId;
    values.ServiceInitialized = FServiceInitialized;
    values.HasActiveUser = !FActiveUser.IsNull();
    values.ServiceError = FServiceError;
    try {
        if (!FActiveUser.IsNull())
            values.ActiveDomain = FActiveUser.UserInfo().Domain();
        if (!FAppDoc.IsNull())
            values.AppVersion = FAppDoc.Version();
    } catch (const std::exception &) {
        // An unreadable element publishes as empty; the operations report it themselves.
    }
    FPublished.Publish(values);
}

bool TSessionController::DetectorOnline() const
{
    Locker lock(FLock);
    // No detector counts as offline. This verdict changes just after the published one, since
    // TNetworkState publishes first.
    return FNetworkState && FNetworkState->Online();
}

void TSessionController::NotifyCallState(int phase)
{
    Q_EMIT callState(phase);
}

// Validates the key, finds or fetches its account, marks it active, saves the profile, stores the
// key and restarts the session, in that order. A failure before the restart is thrown, with the
// accounts in memory put back; one in InitService shows in ServiceError() instead.
void TSessionController::ChangeUser(const QString &RegKey)
{
    Locker lock(FLock);
    const auto published = PublishOnExit();
    if (!FServiceInitialized)
        throw QuillonError(Text(TarnwickText::InitFailed));
    const std::optional<qint32> sequence = TAccountKeys::SequenceOf(RegKey);
    if (!sequence)
        throw QuillonError(Text(TarnwickText::InvalidKey));

    const TXMLUsersType users = UsersDoc();
    TXMLUserType user = FindUser(*sequence);
    const bool fetched = user.IsNull();
    if (fetched) {
        if (!DetectorOnline())
            throw QuillonError(Text(TarnwickText::NetworkOffline));
        user = FetchNewUser(RegKey);
    } else {
        VerifyReplacementKey(*sequence, RegKey);
    }

    // What the file holds, to put back in memory when the change cannot be saved.
    const QList<TAttributeSnapshot> before = SnapshotUsers(users);
    const auto undo = [&] {
        // Restores by position first, while the fetched user still stands last, and then removes
        // it.
        RestoreUsers(users, before);
        if (fetched)
            users.Delete(users.Count() - 1);
    };
    try {
        // Comes before the loop: FetchNewUser does not set Sequence, and without it the new user
        // would match nothing and end up inactive.
        user.SetSequence(*sequence);
        for (int i = 0; i < users.Count(); ++i)
            users.Item(i).SetActive(SequenceOf(users.Item(i)) == sequence);
        SaveUserProfile();
    } catch (...) {
        undo();
        throw;
    }
    // Only once the profile names the account: a key stored for a change that was never saved
    // would replace a working key.
    try {
        AccountKeys().Store(RegKey);
    } catch (...) {
        undo();
        try {
            // The file already holds the change, so undoing it in memory is not enough.
            SaveUserProfile();
        } catch (const std::exception &) {
            // The key's own error is the one to report.
        }
        throw;
    }
    // The restart picks the account up from the saved profile. The new detector starts offline, so
    // its first online verdict signs the account in if AutoConnect is set.
    DoneService();
    InitService();
}

// A stored account's key is replaced only by one that the service accepts: a mistyped key must
// not take the place of the one that works.
void TSessionController::VerifyReplacementKey(qint32 sequence, const QString &RegKey)
{
    const QString stored = AccountKeys().KeyFor(sequence);
    if (stored.isEmpty() || stored == RegKey)
        return;
    if (!DetectorOnline())
        throw QuillonError(Text(TarnwickText::NetworkOffline));
    if (!FUserOperation)
        throw QuillonError(Text(TarnwickText::InitFailed));
    // A trial sign-in, ended again by the LogOut below; FCurrentUserId is left alone. Nothing has
    // been changed yet, so a throw from here needs no undoing.
    const qint32 id = FUserOperation->LogIn(RegKey, FAppDoc.Language(), FRanNum);
    if (id <= 0)
        throw QuillonError(Text(TarnwickText::InvalidKey));
    FUserOperation->LogOut(id, FRanNum);
}

TXMLUserType TSessionController::FindUser(qint32 sequence) const
{
    const TXMLUsersType users = UsersDoc();
    for (int i = 0; i < users.Count(); ++i) {
        const TXMLUserType user = users.Item(i);
        if (SequenceOf(user) == sequence)
            return user;
    }
    return {};
}

TXMLUserType TSessionController::FetchNewUser(const QString &RegKey)
{
    if (!FUserOperation)
        throw QuillonError(Text(TarnwickText::InitFailed));
    IUserOperation &service = *FUserOperation;
    const qint32 id = service.LogIn(RegKey, FAppDoc.Language(), FRanNum);
    const TXMLUsersType users = UsersDoc();
    // From here on the new User sits in the shared document, so each exit by exception has to
    // delete it. It stays the last one because ChangeUser holds FLock throughout.
    TXMLUserType user = users.Add();
    try {
        const TXMLUserInfoType info = ParseUserInfo(service.GetUserInfo(id, FRanNum));
        if (info.NodeName() != QLatin1String("UserInfo"))
            throw QuillonError(QStringLiteral("The service sent no UserInfo"));
        // Emptied before the element joins the document, so the answer is not saved with the
        // profile.
        info.SetAnswer({});
        user.AppendChild(info);
        const TXMLLocalSettingType setting = user.LocalSetting();
        setting.SetHost(FirstHost(FAppDoc));
        setting.SetHeartBeat(NewUserHeartBeat);
        setting.SetAutoConnect(true);
    } catch (...) {
        users.Delete(users.Count() - 1);
        try {
            service.LogOut(id, FRanNum);
        } catch (...) {
            // The fetch error is the one the caller needs to see.
        }
        throw;
    }
    // Separate from the block above, which would try LogOut a second time after this one failed.
    try {
        service.LogOut(id, FRanNum);
    } catch (...) {
        users.Delete(users.Count() - 1);
        throw;
    }
    return user;
}

UserState TSessionController::CurrentState() const
{
    // Like the other getters that read FPublished, this does not wait for FLock. Each takes its
    // own copy, so two calls in a row may show different moments.
    return FPublished.Values().State;
}

qint32 TSessionController::CurrentUserId() const
{
    return FPublished.Values().CurrentUserId;
}

qint32 TSessionController::RanNum() const
{
    Locker lock(FLock);
    return FRanNum;
}

bool TSessionController::ServiceInitialized() const
{
    return FPublished.Values().ServiceInitialized;
}

QString TSessionController::ServiceError() const
{
    return FPublished.Values().ServiceError;
}

bool TSessionController::IsOnline() const
{
    return FPublished.Values().Online;
}

qint32 TSessionController::HeartbeatCounter() const
{
    Locker lock(FLock);
    return FHeartbeatCounter;
}

void TSessionController::SetHeartbeatCounter(qint32 value)
{
    Locker lock(FLock);
    FHeartbeatCounter = value;
}

bool TSessionController::HasActiveUser() const
{
    return FPublished.Values().HasActiveUser;
}

QString TSessionController::ActiveDomain() const
{
    return FPublished.Values().ActiveDomain;
}

QString TSessionController::AppVersion() const
{
    return FPublished.Values().AppVersion;
}

TXMLApplicationType TSessionController::AppDoc() const
{
    Locker lock(FLock);
    return FAppDoc;
}

TXMLUsersType TSessionController::UsersDoc() const
{
    Locker lock(FLock);
    // A handle, not a copy: ChangeUser edits through it and SaveUserProfile writes the same
    // document. FLock is released on return, so a caller that edits further has to hold it.
    return TXMLUsersType(FUsersDoc);
}

TXMLUserType TSessionController::ActiveUser() const
{
    Locker lock(FLock);
    return FActiveUser;
}

IUserOperation *TSessionController::UserOperation() const
{
    Locker lock(FLock);
    // The pointer outlives the lock but not the operation: UserSignIn, DoneService and InitService
    // replace or drop it.
    return FUserOperation.get();
}

TNetworkState *TSessionController::NetworkState() const
{
    Locker lock(FLock);
    return FNetworkState;
}

void TSessionController::SaveUserProfile()
{
    Locker lock(FLock);
    const auto published = PublishOnExit();
    // Null after an InitService that failed before the users were read; there is nothing to save
    // then.
    if (FUsersDoc.IsNull())
        throw QuillonError(Text(TarnwickText::InitFailed));
    // The accounts' mail addresses and questions are nobody else's business.
    FUsersDoc.OwnerDocument()->SaveToFile(UserProfilePath(), true);
}

TAccountKeys TSessionController::AccountKeys() const
{
    return TAccountKeys(AccountKeysPath());
}

QString TSessionController::AppProfilePath()
{
    return GetAppProfilePath();
}

QString TSessionController::UserProfilePath()
{
    return GetUserProfilePath();
}

QString TSessionController::AccountKeysPath()
{
    return GetAccountKeysPath();
}
