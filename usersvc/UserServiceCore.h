#pragma once

#include "usersvc/AccessLimits.h"
#include "usersvc/CreationGuard.h"
#include "usersvc/DomainPolicy.h"
#include "usersvc/MailQuota.h"
#include "usersvc/ServiceLimits.h"
#include "usersvc/SessionTable.h"
#include "usersvc/SignInGuard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class AccountStore;
class IClock;
class IMailer;
class IZonePublisher;
struct Account;

// The thirteen operations of the user service. Each one runs in one database transaction and
// throws QuillonError with the fault text when it fails, leaving nothing half done.
class UserServiceCore
{
public:
    enum class SecuProperty
    {
        spEmail = 0,
        spQuestion = 1,
        spAnswer = 2
    };

    UserServiceCore(AccountStore &store, IMailer &mailer, const IClock &clock);

    qint32 LogIn(const QString &RegKey, qint32 LangId, qint32 RanNum);
    void LogOut(qint32 UserId, qint32 RanNum);
    void NotifyOnline(qint32 UserId, qint32 RanNum, qint32 OnlineIP, qint32 OnlinePort);
    void KeepOnline(qint32 UserId, qint32 RanNum);
    QString GetUserInfo(qint32 UserId, qint32 RanNum);
    qint32 PutUserInfo(qint32 UserId, qint32 RanNum, const QString &UserData);
    void ModifySecuInfo(qint32 UserId, qint32 RanNum, const QString &Answer,
                        SecuProperty SecuProperty, const QString &NewStr);
    void RebuildKey(qint32 UserId, qint32 RanNum);
    void ResendAnwser(qint32 UserId, qint32 RanNum);
    void ResendKey(const QString &Domain, qint32 LangId);
    QStringList GetDomainList(const QString &Domain);
    bool CheckExist(const QString &Domain);
    qint32 GetSeqByDomain(const QString &Domain);

    // Runs one client call, once more on a new connection when the database connection broke
    // before anything of the call could have been committed.
    QByteArray retryOnce(const std::function<QByteArray()> &call);

    // Ends the sessions that went quiet for too long, as LogOut would.
    void expireSessions();
    // After a restart: delivers or drops the accounts whose creating session was lost.
    void finishPendingAccounts();
    // Removes the accounts whose creation did not finish in time, freeing their domains.
    void expireUnfinished();
    // Creates a complete account; returns its key.
    QString addAccount(const QString &domain, const QString &email, const QString &userName,
                       const QString &question, const QString &answer);

    void setMailFrom(const QString &from) { FMailFrom = from; }
    // Publication is off until a publisher is set.
    void setPublisher(IZonePublisher *publisher) { FPublisher = publisher; }
    void setLimits(const ServiceLimits &limits);
    void setAccessLimits(const AccessLimits &limits);
    void setDomainPolicy(const DomainPolicy &policy) { FPolicy = policy; }
    // The address of the client whose request runs next, as the service sees it: for the
    // throttles and the published current address.
    void setClientAddress(const QString &address);
    // The operator's approval of an own domain (outside the free parents); returns false when
    // no account has the domain.
    bool approveDomain(const QString &domain, bool approved);
    // At start: with a database of its own the process's earlier sessions are gone, and their
    // accounts offline until they sign in again. On a shared database the sessions of other
    // instances stay, and only accounts online without any session are set offline.
    void forgetLostSessions();
    // Writes every account's records afresh.
    void publishAll();

    // The account that the last operation concerned, 0 when none; for the request log.
    qint64 lastSequence() const { return FLastSequence; }
    int sessionCount();

    static constexpr int DomainListLimit = 100;
    static void checkEmail(const QString &email);

private:
    Session session(qint32 UserId, qint32 RanNum);
    // The live session, its time moved on; within the caller's transaction.
    Session touchSession(qint32 UserId, qint32 RanNum);
    Account account(qint64 sequence);
    // The account's part of a session's end; true when the account is left to publish.
    bool endSessionRows(qint64 sequence);
    void finishPending(const Account &account);
    void mailKey(const Account &account, const QString &subject);
    void sweepIfDue(qint64 now);
    void publish(qint64 sequence);
    void publish(const Account &account);
    bool ownedByOther(const QString &name, const Account &account);
    void checkThrottle(const SignInGuard &guard, qint64 sequence, qint64 now);
    void checkSizes(const QString &userData, const QString &document) const;
    void takeMail(const Account &account);
    void checkMailRoom(qint64 sequence, const QString &recipient);

    AccountStore &FStore;
    IMailer &FMailer;
    const IClock &FClock;
    SessionTable FSessions;
    qint64 FLastSequence = 0;
    qint64 FLastSweep = 0;
    QString FMailFrom = QStringLiteral("quillon-usersvc@localhost");
    IZonePublisher *FPublisher = nullptr;
    QString FClientAddress;
    QString FClientBucket;
    ServiceLimits FLimits;
    AccessLimits FAccess;
    DomainPolicy FPolicy;
    // Kinds of the shared counts: keys use 1 and 2, answers 3 and 4.
    static constexpr int KeyKind = 1;
    static constexpr int AnswerKind = 3;
    SignInGuard FKeyGuard;
    SignInGuard FAnswerGuard;
    CreationGuard FCreation;
    MailQuota FMailQuota;
};
