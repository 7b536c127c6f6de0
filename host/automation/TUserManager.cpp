/*
 * Answers a client's account calls by passing them to the session, its user service and the active
 * user's profile. Public methods run their bodies inside Invoke; SendUser, RegisterAccount and
 * StoreChild rely on the locks and checks made by their callers. Locker and OperationLocker are
 * one type under two names, which show whether the document lock or the operation lock is taken.
 * Where both are needed the operation lock comes first, since the opposite order could deadlock
 * against a call already under way. A failed check throws QuillonError before the service or the
 * profile is touched.
 */
#include "host/automation/TUserManager.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "common/profile/UserProfile.h"
#include "host/automation/TarnwickBus.h"
#include "host/session/TSessionController.h"
#include "host/session/TarnwickText.h"
#include "host/soap/IUserOperation.h"

#include <optional>

namespace {

using Locker = TSessionLocker;
using OperationLocker = TSessionLocker;

void Require(bool condition, TarnwickText::Id message)
{
    if (!condition)
        throw QuillonError(LoadResText(message));
}

// Catches text that parses but has another root, so that SaveUser given a LocalSetting document
// fails before anything is sent or stored.
void RequireRoot(const TXMLNode &element, const char *name)
{
    if (element.NodeName() != QLatin1String(name))
        throw QuillonError(QStringLiteral("The root element is \"%1\" where \"%2\" is expected")
                               .arg(element.NodeName(), QLatin1String(name)));
}

TXMLUserInfoType ParseUserInfoText(const QString &text)
{
    TXMLUserInfoType element = ParseUserInfo(text);
    RequireRoot(element, "UserInfo");
    return element;
}

// The answer never goes to the file; an element that has none is left without one.
void ClearAnswer(const TXMLUserInfoType &userInfo)
{
    if (userInfo.Node().child("Answer"))
        userInfo.SetAnswer(QString());
}

// Unmarked data counts as unchanged, like data marked false.
bool IsModified(const TXMLUserInfoType &userInfo)
{
    return !userInfo.Node().attribute("Modified").empty() && userInfo.Modified();
}

} // namespace

TUserManager::TUserManager(TSessionController &session, const QString &owner, QObject *parent)
    : TAutomationObject(QString::fromLatin1(TarnwickBus::UserManagerProgId), owner, parent),
      FSession(session)
{}

int TUserManager::UserState()
{
    return Invoke([this] { return int(FSession.CurrentState()); });
}

QString TUserManager::Answer()
{
    return Invoke([this] { return FAnswer; });
}

void TUserManager::SetAnswer(const QString &value)
{
    Invoke([&] { FAnswer = value; });
}

bool TUserManager::Online()
{
    return Invoke([this] { return FSession.IsOnline(); });
}

void TUserManager::ChangeUser(const QString &RegKey)
{
    Invoke([&] {
        FSession.ChangeUser(RegKey);
        // Reached only when the change went through: the old user's answer must not authorise
        // changes to another account, while a throw above keeps it.
        FAnswer.clear();
    });
}

void TUserManager::ResendKey(const QString &Domain)
{
    Invoke([&] {
        OperationLocker operation(FSession.OperationLock());
        CheckInitialized();
        CheckOnline();
        Require(!Domain.isEmpty(), TarnwickText::EmptyDomain);
        // Language() takes the document lock and lets it go before the request starts, so a slow
        // service does not block local reads.
        Service().ResendKey(Domain, Language());
    });
}

QString TUserManager::LoadUser(bool remote)
{
    return Invoke([&] {
        CheckInitialized();
        CheckActiveUser();
        if (!remote) {
            Locker lock(FSession.Lock());
            return FSession.ActiveUser().UserInfo().XML();
        }
        OperationLocker operation(FSession.OperationLock());
        CheckSignedIn();
        // The fetch runs without the document lock, which is taken only once the reply has parsed,
        // so a failed request leaves the stored UserInfo untouched.
        const TXMLUserInfoType fetched = ParseUserInfoText(
            Service().GetUserInfo(FSession.CurrentUserId(), FSession.RanNum()));
        ClearAnswer(fetched);
        Locker lock(FSession.Lock());
        StoreChild("UserInfo", fetched);
        return FSession.ActiveUser().UserInfo().XML();
    });
}

void TUserManager::SaveUser(const QString &UserData, bool remote)
{
    Invoke([&] {
        CheckInitialized();
        CheckActiveUser();
        const TXMLUserInfoType received = ParseUserInfoText(UserData);
        // Unmodified data ends the call as a success with nothing sent or stored, but text that
        // does not parse has already raised an error.
        if (!IsModified(received))
            return;
        // Optional so that a local save skips the operation lock, yet declared out here so that a
        // remote save keeps it until the profile is written.
        std::optional<OperationLocker> operation;
        if (remote) {
            operation.emplace(FSession.OperationLock());
            CheckSignedIn();
            SendUser(received, UserData);
            // Cleared only after the service took the data. A local save stores the mark as it
            // came, so the profile still shows a change that was not sent.
            received.SetModified(false);
        }
        ClearAnswer(received);
        Locker lock(FSession.Lock());
        StoreChild("UserInfo", received);
    });
}

// Sends the security fields that differ from the stored profile, then the whole text. The caller
// holds the operation lock and has checked the sign-in.
void TUserManager::SendUser(const TXMLUserInfoType &received, const QString &UserData)
{
    IUserOperation &service = Service();
    const qint32 id = FSession.CurrentUserId();
    const qint32 ranNum = FSession.RanNum();
    QString storedEmail;
    QString storedQuestion;
    {
        Locker lock(FSession.Lock());
        const TXMLUserInfoType stored = FSession.ActiveUser().UserInfo();
        storedEmail = stored.Email();
        storedQuestion = stored.Question();
    }
    if (received.Email() != storedEmail)
        service.ModifySecuInfo(id, ranNum, FAnswer, TSecuProps::spEmail, received.Email());
    if (received.Question() != storedQuestion)
        service.ModifySecuInfo(id, ranNum, FAnswer, TSecuProps::spQuestion, received.Question());
    const QString answer = received.Answer();
    if (!answer.isEmpty()) {
        // With FAnswer "a" and a new answer "b", the email, question and answer requests all carry
        // "a"; "b" replaces it only after this call returns, so a throw keeps the old one.
        service.ModifySecuInfo(id, ranNum, FAnswer, TSecuProps::spAnswer, answer);
        FAnswer = answer; // later changes through this object are authorised by it
    }
    service.PutUserInfo(id, ranNum, UserData);
}

QString TUserManager::LoadSetting()
{
    return Invoke([this] {
        Locker lock(FSession.Lock());
        CheckInitialized();
        CheckActiveUser();
        return FSession.ActiveUser().LocalSetting().XML();
    });
}

void TUserManager::SaveSetting(const QString &LocalSetting)
{
    Invoke([&] {
        Locker lock(FSession.Lock());
        CheckInitialized();
        CheckActiveUser();
        const TXMLLocalSettingType received = ParseLocalSetting(LocalSetting);
        RequireRoot(received, "LocalSetting");
        StoreChild("LocalSetting", received);
    });
}

void TUserManager::RebuildKey()
{
    Invoke([this] {
        // The checks follow the lock because waiting for it can take as long as another remote
        // call, in which time the sign-in may have ended.
        OperationLocker operation(FSession.OperationLock());
        CheckInitialized();
        CheckActiveUser();
        CheckSignedIn();
        Service().RebuildKey(FSession.CurrentUserId(), FSession.RanNum());
    });
}

void TUserManager::ResendAnswer()
{
    Invoke([this] {
        OperationLocker operation(FSession.OperationLock());
        CheckInitialized();
        CheckActiveUser();
        CheckSignedIn();
        Service().ResendAnwser(FSession.CurrentUserId(), FSession.RanNum());
    });
}

QStringList TUserManager::GetDomainList(const QString &Domain)
{
    return Invoke([&] {
        OperationLocker operation(FSession.OperationLock());
        CheckInitialized();
        CheckOnline();
        return QStringList(Service().GetDomainList(Domain));
    });
}

bool TUserManager::CheckExist(const QString &Domain)
{
    return Invoke([&] {
        OperationLocker operation(FSession.OperationLock());
        CheckInitialized();
        CheckOnline();
        return Service().CheckExist(Domain);
    });
}

void TUserManager::NewUser(const QString &UserName, const QString &Domain, const QString &Email,
                           const QString &Answer)
{
    Invoke([&] {
        OperationLocker operation(FSession.OperationLock());
        CheckInitialized();
        CheckOnline();
        IUserOperation &service = Service();
        const qint32 ranNum = FSession.RanNum();
        // Opens a login of its own for the registration; CurrentUserId() is not used, and id has
        // to be logged out on both paths below.
        const qint32 id = service.LogIn(QString(), Language(), ranNum);
        try {
            RegisterAccount(id, UserName, Domain, Email, Answer);
        } catch (...) {
            try {
                service.LogOut(id, ranNum);
            } catch (const std::exception &) {
                // The registration's own error tells the caller more.
            }
            // Rethrows the registration's error; one caught from LogOut was finished with in its
            // inner handler.
            throw;
        }
        service.LogOut(id, ranNum);
    });
}

// Fills in the account behind id, which NewUser logged in and will log out. The fetched document
// is edited and sent back whole, so fields not set here keep the service's values.
void TUserManager::RegisterAccount(qint32 id, const QString &UserName, const QString &Domain,
                                   const QString &Email, const QString &Answer)
{
    IUserOperation &service = Service();
    const qint32 ranNum = FSession.RanNum();
    const TXMLUserInfoType userInfo = ParseUserInfoText(service.GetUserInfo(id, ranNum));
    userInfo.SetUserName(UserName);
    userInfo.SetDomain(Domain);
    userInfo.SetEmail(Email);
    service.PutUserInfo(id, ranNum, userInfo.XML());
    service.ModifySecuInfo(id, ranNum, QString(), TSecuProps::spQuestion,
                           LoadResText(TarnwickText::NewUserQuestion));
    service.ModifySecuInfo(id, ranNum, QString(), TSecuProps::spAnswer, Answer);
}

int TUserManager::GetSeqByDomain(const QString &Domain)
{
    return Invoke([&] {
        OperationLocker operation(FSession.OperationLock());
        CheckInitialized();
        CheckOnline();
        return int(Service().GetSeqByDomain(Domain));
    });
}

bool TUserManager::SignIn()
{
    return Invoke([this] {
        OperationLocker operation(FSession.OperationLock());
        CheckOnline();
        FSession.UserSignIn();
        // Success is read from the user id under the same lock; an id of 0 gives false without an
        // error.
        return FSession.CurrentUserId() > 0;
    });
}

void TUserManager::SignOut()
{
    Invoke([this] { FSession.UserSignOut(); });
}

void TUserManager::CheckInitialized() const
{
    Require(FSession.ServiceInitialized(), TarnwickText::InitFailed);
}

void TUserManager::CheckActiveUser() const
{
    Require(FSession.CurrentState() != usNoUser, TarnwickText::NoActiveUser);
}

void TUserManager::CheckSignedIn() const
{
    Require(FSession.CurrentUserId() > 0, TarnwickText::NotSignedIn);
}

void TUserManager::CheckOnline() const
{
    Require(FSession.IsOnline(), TarnwickText::NetworkOffline);
}

qint32 TUserManager::Language() const
{
    Locker lock(FSession.Lock());
    return FSession.AppDoc().Language();
}

IUserOperation &TUserManager::Service() const
{
    IUserOperation *service = FSession.UserOperation();
    Require(service != nullptr, TarnwickText::InitFailed);
    return *service;
}

// Replaces the active user's child of that name by a copy of element, appended as the User's
// last child, and saves the profile; when the save fails the old child is put back where it
// was, so memory and file agree.
void TUserManager::StoreChild(const char *name, const TXMLNode &element)
{
    pugi::xml_node user = FSession.ActiveUser().Node();
    const pugi::xml_node old = user.child(name);
    pugi::xml_document kept;
    pugi::xml_node keptNext;
    if (old) {
        // Copied before the removal, because remove_child destroys the node that old refers to.
        kept.append_copy(old);
        keptNext = old.next_sibling();
        user.remove_child(old);
    }
    const pugi::xml_node fresh = user.append_copy(element.Node());
    try {
        FSession.SaveUserProfile();
    } catch (...) {
        user.remove_child(fresh);
        // With children UserInfo, LocalSetting and a failed save of UserInfo, keptNext is
        // LocalSetting and the copy goes in before it. If the old child was last, keptNext is
        // empty and appending restores its place; if there was none, removing fresh is enough.
        if (kept.first_child() && keptNext)
            user.insert_copy_before(kept.first_child(), keptNext);
        else if (kept.first_child())
            user.append_copy(kept.first_child());
        FSession.PublishState();
        throw;
    }
}
