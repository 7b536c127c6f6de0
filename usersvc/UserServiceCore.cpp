/*
 * Carries out the client and operator calls on accounts: sign-in, presence, profile, security
 * items and key mails. A typical client call resolves UserId and RanNum to a session, reads the
 * account by the session's sequence, changes rows inside an AccountTransaction and publishes the
 * account's zone records after the commit. Failures leave as QuillonError, and a transaction left
 * that way is rolled back. Periodic clean-up has no timer here; client calls drive it through
 * sweepIfDue. The client address, its bucket and FLastSequence are per-call state kept in the
 * object, so setClientAddress must precede the call it describes.
 */
#include "usersvc/UserServiceCore.h"

#include "common/QuillonError.h"
#include "usersvc/AccountKey.h"
#include "usersvc/AccountStore.h"
#include "usersvc/ClientAddress.h"
#include "usersvc/DnsSettings.h"
#include "usersvc/DomainName.h"
#include "usersvc/IClock.h"
#include "usersvc/IMailer.h"
#include "usersvc/IZonePublisher.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/RequestLog.h"
#include "usersvc/UserInfoDocument.h"

#include <QDateTime>

namespace {
// Being noreturn, it ends the path of a check such as "if (!s) fault(...)", so the optional can be
// dereferenced right after it.
[[noreturn]] void fault(const char *message)
{
    throw QuillonError(QString::fromLatin1(message));
}

const char InvalidSession[] = "Invalid session";
const char InvalidKey[] = "Invalid registration key";
const char NoEmail[] = "The account has no e-mail address";

} // namespace

// The sign-in guards combine values from both limit sets, so this setter pairs the new
// ServiceLimits with the stored FAccess, and setAccessLimits does the reverse. The two can
// therefore be called in either order. FCreation is left alone because it is built from
// AccessLimits.
void UserServiceCore::setLimits(const ServiceLimits &limits)
{
    FLimits = limits;
    FKeyGuard = SignInGuard(FStore.connection(), KeyKind, limits, FAccess.addressFreeAttempts);
    FAnswerGuard =
        SignInGuard(FStore.connection(), AnswerKind, limits, FAccess.addressFreeAttempts);
    FMailQuota = MailQuota(FStore.connection(), limits.mailsPerHour, limits.mailsPerRecipient);
}

void UserServiceCore::setAccessLimits(const AccessLimits &limits)
{
    FAccess = limits;
    FKeyGuard = SignInGuard(FStore.connection(), KeyKind, FLimits, limits.addressFreeAttempts);
    FAnswerGuard =
        SignInGuard(FStore.connection(), AnswerKind, FLimits, limits.addressFreeAttempts);
    FCreation = CreationGuard(FStore.connection(), limits);
}

// The full address goes into the heartbeat, while the bucket derived from it is what the guards
// and the creation limits count by. Both are set together so that they describe the same client.
void UserServiceCore::setClientAddress(const QString &address)
{
    FClientAddress = address;
    FClientBucket = ClientAddress::bucketOf(address);
}

// A wait of zero or less lets the attempt through; a wait of 30 is refused with "try again in 30
// seconds". Callers ask before they compare a key or an answer, so a throttled attempt learns
// nothing about the value it sent.
void UserServiceCore::checkThrottle(const SignInGuard &guard, qint64 sequence, qint64 now)
{
    const qint64 wait = guard.waitFor(sequence, FClientBucket, now);
    if (wait > 0)
        throw QuillonError(
            QStringLiteral("Too many failed attempts; try again in %1 seconds").arg(wait));
}

namespace {
// Turns a full quota into a fault; a verdict other than these two returns normally and the caller
// goes on.
void refuseMail(MailQuota::Verdict verdict)
{
    if (verdict == MailQuota::Verdict::AccountFull)
        fault("Too many mails were sent for this account; try again in an hour");
    if (verdict == MailQuota::Verdict::RecipientFull)
        fault("Too many mails were sent to this address; try again in an hour");
}
} // namespace

// Uses up quota for one mail, so it is called just before the mail is composed. checkMailRoom asks
// the same question without using any.
void UserServiceCore::takeMail(const Account &account)
{
    refuseMail(FMailQuota.take(account.sequence, account.email, FClock.nowSecs()));
}

void UserServiceCore::checkMailRoom(qint64 sequence, const QString &recipient)
{
    refuseMail(FMailQuota.check(sequence, recipient, FClock.nowSecs()));
}

// Looks for another account that holds the name itself or a parent of it below this account's
// domain. With the domain example.org and the name a.b.example.org it looks up a.b.example.org and
// then b.example.org, and stops at example.org because the name is no longer than the domain. The
// leading dot in the suffix test keeps badexample.org from counting as a name under example.org.
bool UserServiceCore::ownedByOther(const QString &name, const Account &account)
{
    const QString domain = account.domain.toLower();
    for (QString n = name; n.size() > domain.size() && n.endsWith(u'.' + domain);
         n = n.mid(n.indexOf(u'.') + 1)) {
        const std::optional<Account> owner = FStore.findByDomain(n);
        if (owner && owner->sequence != account.sequence)
            return true;
    }
    return false;
}

// Reads the account afresh, so callers use it after their commit. An account that no longer exists
// has its records withdrawn, which is how removals in finishPending and expireUnfinished reach the
// zone.
void UserServiceCore::publish(qint64 sequence)
{
    if (!FPublisher)
        return;
    const std::optional<Account> a = FStore.find(sequence);
    if (!a)
        FPublisher->withdraw(sequence);
    else
        publish(*a);
}

void UserServiceCore::publish(const Account &a)
{
    if (!FPublisher)
        return;
    std::optional<Account> current = a;
    // Another instance may have published a newer change of this account meanwhile, and this
    // older one may have landed after it: the last to write looks again, so the rows end up
    // showing the newest change.
    for (int pass = 0; pass < 3; ++pass) {
        const Account &p = *current;
        // The callback lets the publisher ask, name by name, whether another account holds it.
        FPublisher->publish(p, [this, &p](const QString &name) { return ownedByOther(name, p); });
        // The change number that was written is recorded, not the latest one, so a change made
        // during publication still counts as newer.
        if (p.publicationDue())
            FStore.setPublished(p.sequence, p.change);
        if (!FStore.isShared())
            return;
        // On a shared store, a newer change number means another pass: having written change 7 and
        // then read 8, the loop publishes 8. Three passes bound the work when the account keeps
        // changing.
        std::optional<Account> again = FStore.find(p.sequence);
        if (!again || again->change <= p.change)
            return;
        current = std::move(again);
    }
}

QByteArray UserServiceCore::retryOnce(const std::function<QByteArray()> &call)
{
    return FStore.connection().retryOnce(call);
}

void UserServiceCore::forgetLostSessions()
{
    // Clearing the sessions and setting the accounts offline belong to one transaction, so no
    // account is left online on the strength of a session that was just cleared.
    AccountTransaction tx(FStore);
    if (!FStore.isShared())
        FSessions.clear();
    FStore.setOfflineWithoutSession();
    tx.commit();
}

int UserServiceCore::sessionCount()
{
    return FSessions.count(FClock.nowSecs());
}

void UserServiceCore::publishAll()
{
    if (!FPublisher)
        return;
    const QList<qint64> all = FStore.sequencesWithDomain();
    // Publishes in batches of at most 2000 accounts; 4500 accounts make batches of 2000, 2000 and
    // 500. Each account is read again when its turn comes, so one removed since the list was taken
    // is withdrawn instead.
    constexpr qsizetype Chunk = 2000;
    for (qsizetype from = 0; from < all.size(); from += Chunk)
        FPublisher->batch([&] {
            for (qint64 sequence : all.mid(from, Chunk))
                publish(sequence);
        });
}

// The guards and the quota are built from FLimits and FAccess, which works because those members
// are declared before them in the class. Moving the declarations would hand over limits that are
// not yet constructed.
UserServiceCore::UserServiceCore(AccountStore &store, IMailer &mailer, const IClock &clock)
    : FStore(store), FMailer(mailer), FClock(clock), FSessions(store.connection()),
      FLastSweep(clock.nowSecs()),
      FKeyGuard(store.connection(), KeyKind, FLimits, FAccess.addressFreeAttempts),
      FAnswerGuard(store.connection(), AnswerKind, FLimits, FAccess.addressFreeAttempts),
      FCreation(store.connection(), FAccess),
      FMailQuota(store.connection(), FLimits.mailsPerHour, FLimits.mailsPerRecipient)
{}

void UserServiceCore::checkEmail(const QString &email)
{
    // The address goes into a mail header: one address, printable ASCII, no separators.
    const qsizetype at = email.indexOf(u'@');
    // Exactly one @ is required, with text on both sides. For "a@b" the position is 1 and the size
    // 3, which passes; without an @ the position is -1 and the test at > 0 fails.
    bool ok =
        email.size() <= 254 && at > 0 && at == email.lastIndexOf(u'@') && at < email.size() - 1;
    // Codes 33 to 126 pass, which shuts out spaces, line breaks and other control characters that
    // could split or extend the header.
    for (QChar c : email)
        ok = ok && c.unicode() > 32 && c.unicode() < 127 &&
             !QStringView(u"<>()[],;:\\\"").contains(c);
    if (!ok)
        fault("Invalid e-mail address");
}

// Common entry of the calls that need a session. FLastSequence is cleared first, so a refused call
// is not logged under the account of the previous one. The sweep runs before the lookup and opens
// transactions of its own, so callers call this before they open theirs.
Session UserServiceCore::session(qint32 UserId, qint32 RanNum)
{
    const qint64 now = FClock.nowSecs();
    FLastSequence = 0;
    sweepIfDue(now);
    const std::optional<Session> s = FSessions.find(UserId, RanNum, now);
    if (!s)
        fault(InvalidSession);
    FLastSequence = s->sequence;
    return *s;
}

// Unlike session(), it neither sweeps nor clears FLastSequence; KeepOnline does both before it
// opens the transaction.
Session UserServiceCore::touchSession(qint32 UserId, qint32 RanNum)
{
    const std::optional<Session> s = FSessions.touch(UserId, RanNum, FClock.nowSecs());
    if (!s)
        fault(InvalidSession);
    FLastSequence = s->sequence;
    return *s;
}

// A session whose account has been removed is reported to the client as an invalid session.
Account UserServiceCore::account(qint64 sequence)
{
    const std::optional<Account> a = FStore.find(sequence);
    if (!a)
        fault(InvalidSession);
    return *a;
}

void UserServiceCore::sweepIfDue(qint64 now)
{
    // With the last sweep at 1000, a call at 1059 skips it and one at 1060 runs it. A clock set
    // back, say to 990, also triggers a sweep; otherwise sweeping would pause until the clock
    // caught up.
    if (now - FLastSweep >= 60 || now < FLastSweep) {
        // Noted before the work starts, so a sweep that throws is not repeated by the very next
        // call.
        FLastSweep = now;
        expireSessions();
        FKeyGuard.prune(now);
        FAnswerGuard.prune(now);
        FCreation.prune(now);
        FMailQuota.prune(now);
    }
}

// Ends quiet sessions one by one, each in its own transaction, so a fault in one is logged and the
// rest still go on. At most 500 are handled per run; further ones wait for a later sweep.
void UserServiceCore::expireSessions()
{
    expireUnfinished();
    const qint64 now = FClock.nowSecs();
    // Every instance sweeps; each session's end is taken, published and logged by exactly
    // one of them, and a session renewed meanwhile is left alone.
    constexpr int Batch = 500;
    QList<qint32> due;
    try {
        due = FSessions.expired(now, Batch);
    } catch (const QuillonError &) {
        // The sweep runs inside some client's call, so a failure to list the sessions is left for
        // the next sweep and does not fail that call.
        return;
    }
    for (qint32 userId : due) {
        // Declared outside the try block so that the log entry of a fault can name the account; it
        // is 0 when the session was not yet taken.
        std::optional<Session> s;
        try {
            bool ended = false;
            {
                AccountTransaction tx(FStore);
                s = FSessions.takeExpired(userId, now);
                if (s)
                    ended = endSessionRows(s->sequence);
                tx.commit();
            }
            // Another instance took the session or it was renewed, so there is nothing to publish
            // or log here.
            if (!s)
                continue;
            if (ended)
                publish(s->sequence);
            RequestLog::write(QStringLiteral("SessionExpired"), s->sequence, QStringLiteral("ok"));
        } catch (const QuillonError &e) {
            RequestLog::write(QStringLiteral("SessionExpired"), s ? s->sequence : 0,
                              QStringLiteral("fault: ") + e.message());
        }
    }
}

// Needs the caller's transaction, so that the session's end and the account's change stand or fall
// together. It returns true even when finishPending removed the account; the publish that follows
// then withdraws the records.
bool UserServiceCore::endSessionRows(qint64 sequence)
{
    const std::optional<Account> a = FStore.find(sequence);
    if (!a)
        return false;
    FStore.setOffline(a->sequence);
    if (a->keyPending)
        finishPending(*a);
    return true;
}

// Settles an account whose key has not yet been delivered: it is either mailed its key and kept,
// or removed. Without both a domain and an e-mail address it counts as unfinished and goes.
void UserServiceCore::finishPending(const Account &a)
{
    if (a.domain.isEmpty() || a.email.isEmpty()) {
        FStore.remove(a.sequence);
        return;
    }
    // The key cannot reach its owner within the mail quotas: the account is not kept.
    if (FMailQuota.take(a.sequence, a.email, FClock.nowSecs()) != MailQuota::Verdict::Allowed) {
        RequestLog::note(QStringLiteral("account %1 removed: its key mail is over the hourly"
                                        " mail quota")
                             .arg(a.sequence));
        FStore.remove(a.sequence);
        return;
    }
    // The mail goes out before the flag is cleared. If sending throws, the caller's commit is not
    // reached and the account stays pending for another try.
    mailKey(a, QStringLiteral("Your Quillon account key"));
    FStore.setKeyPending(a.sequence, false);
}

void UserServiceCore::expireUnfinished()
{
    // With a time of 10000 and a lifetime of 3600 seconds, unfinished accounts created before 6400
    // are removed.
    const qint64 deadline = FClock.nowSecs() - FAccess.unfinishedLifetimeSecs;
    for (qint64 sequence : FStore.unfinishedCreatedBefore(deadline)) {
        try {
            {
                AccountTransaction tx(FStore);
                // The account's sessions go in the same transaction as its row, so none is left
                // pointing at a missing account.
                FSessions.closeAccount(sequence);
                FStore.remove(sequence);
                tx.commit();
            }
            publish(sequence);
            RequestLog::write(QStringLiteral("CreationExpired"), sequence, QStringLiteral("ok"));
        } catch (const QuillonError &e) {
            RequestLog::write(QStringLiteral("CreationExpired"), sequence,
                              QStringLiteral("fault: ") + e.message());
        }
    }
}

void UserServiceCore::finishPendingAccounts()
{
    for (qint64 sequence : FStore.pendingWithoutSession()) {
        // Each account commits on its own, so those already settled stay settled. It is read again
        // inside the transaction because it may be gone since the list was made.
        AccountTransaction tx(FStore);
        if (const std::optional<Account> a = FStore.find(sequence))
            finishPending(*a);
        tx.commit();
    }
}

// The formatted key holds the sequence as well as the secret, which is how LogIn finds the account
// from the key alone. Quotas are not checked here; callers take the mail first.
void UserServiceCore::mailKey(const Account &a, const QString &subject)
{
    MailMessage m;
    m.from = FMailFrom;
    m.to = a.email;
    m.subject = subject;
    m.date = QDateTime::fromSecsSinceEpoch(FClock.nowSecs());
    m.body = QStringLiteral("Domain: %1\n\nAccount key: %2\n\n"
                            "Enter this key to sign in. Keep it private: it is the only "
                            "credential of the account.\n")
                 .arg(a.domain, AccountKey::format(a.sequence, a.secret));
    FMailer.send(m);
}

// An empty key creates a new account and a session for it; any other key must match an existing
// account. Both ways return the UserId that later calls pass together with RanNum.
qint32 UserServiceCore::LogIn(const QString &RegKey, qint32 LangId, qint32 RanNum)
{
    const qint64 now = FClock.nowSecs();
    FLastSequence = 0;
    sweepIfDue(now);
    qint64 sequence = 0;
    if (RegKey.isEmpty()) {
        AccountTransaction tx(FStore);
        // The counts of unfinished accounts are read in the transaction that inserts the new one.
        // The result is not used, so a refusal has to come as an exception.
        FCreation.admit(FClientBucket, now, FStore.countUnfinishedFrom(FClientBucket),
                        FStore.countUnfinished());
        Account a;
        a.secret = AccountKey::generateSecret();
        a.language = LangId;
        // Marks the key as undelivered. The client fills in domain and e-mail through PutUserInfo,
        // and the end of the session then mails the key or drops the account.
        a.keyPending = true;
        a.created = now;
        a.createdFrom = FClientBucket;
        sequence = FStore.insert(a);
        FLastSequence = sequence;
        const qint32 userId = FSessions.open(sequence, RanNum, now);
        tx.commit();
        return userId;
    } else {
        QString secret;
        const bool wellFormed = AccountKey::parse(RegKey, &sequence, &secret);
        // Malformed keys share the count of sequence 0, so they are throttled too without charging
        // a real account.
        if (!wellFormed)
            sequence = 0;
        checkThrottle(FKeyGuard, sequence, now);
        if (!wellFormed) {
            FKeyGuard.failed(0, FClientBucket, now);
            fault(InvalidKey);
        }
        // The log names the account that a failed attempt aimed at.
        FLastSequence = sequence;
        const std::optional<Account> a = FStore.find(sequence);
        // Compare against something even for an unknown account, so both cost the same.
        const QString stored = a ? a->secret : QString(AccountKey::SecretLength, u'0');
        if (!AccountKey::equalConstantTime(secret, stored) || !a) {
            FKeyGuard.failed(sequence, FClientBucket, now);
            fault(InvalidKey);
        }
        FKeyGuard.succeeded(sequence, FClientBucket, now);
        FStore.setLanguage(sequence, LangId);
    }
    FLastSequence = sequence;
    return FSessions.open(sequence, RanNum, now);
}

// The session and the account's online state end in one transaction; publication waits for the
// commit, so the zone does not show a change that was rolled back.
void UserServiceCore::LogOut(qint32 UserId, qint32 RanNum)
{
    const Session s = session(UserId, RanNum);
    bool ended = false;
    {
        AccountTransaction tx(FStore);
        FSessions.close(UserId);
        ended = endSessionRows(s.sequence);
        tx.commit();
    }
    if (ended)
        publish(s.sequence);
}

void UserServiceCore::NotifyOnline(qint32 UserId, qint32 RanNum, qint32 OnlineIP, qint32 OnlinePort)
{
    const qint64 now = FClock.nowSecs();
    if (OnlinePort < 0 || OnlinePort > 65535) {
        // Run for its check alone: a caller without a valid session gets that fault before the one
        // about the port.
        session(UserId, RanNum);
        fault("Invalid port");
    }
    FLastSequence = 0;
    sweepIfDue(now);
    // One store call checks the session, with now minus Lifetime as the cut-off, and records the
    // reported address and port. No account comes back when the session is not valid.
    const std::optional<Account> a =
        FStore.heartbeat(UserId, RanNum, now, now - SessionTable::Lifetime,
                         PackedIpv4::toDotted(OnlineIP), OnlinePort, FClientAddress);
    if (!a)
        fault(InvalidSession);
    FLastSequence = a->sequence;
    // Unchanged and published before: the zone rows are as they should be.
    if (a->publicationDue())
        publish(*a);
}

void UserServiceCore::KeepOnline(qint32 UserId, qint32 RanNum)
{
    const qint64 now = FClock.nowSecs();
    FLastSequence = 0;
    // The sweep opens transactions itself, so it runs before this call's own one begins.
    sweepIfDue(now);
    AccountTransaction tx(FStore);
    const Session s = touchSession(UserId, RanNum);
    FStore.setLastReport(s.sequence, now);
    tx.commit();
}

QString UserServiceCore::GetUserInfo(qint32 UserId, qint32 RanNum)
{
    const Session s = session(UserId, RanNum);
    return UserInfoDocument::render(account(s.sequence));
}

// The submitted text is measured in characters and the stored document in UTF-8 bytes: six é
// characters count as 6 in the first and 12 in the second. The record limit holds for each kind
// separately, so with a limit of 50, 50 A and 50 MX records pass together and 51 A records do not.
void UserServiceCore::checkSizes(const QString &userData, const QString &document) const
{
    const qsizetype limit = FAccess.userInfoBytes;
    if (userData.size() > limit || document.toUtf8().size() > limit)
        throw QuillonError(
            QStringLiteral("The user data is larger than %1 bytes; nothing was stored").arg(limit));
    const DnsSettings dns = DnsSettings::fromDocument(document);
    const struct
    {
        const char *kind;
        qsizetype count;
    } kinds[] = {
        {"A", dns.hosts.size()}, {"CNAME", dns.aliases.size()}, {"MX", dns.exchangers.size()}};
    for (const auto &k : kinds)
        if (k.count > FAccess.recordsPerKind)
            throw QuillonError(QStringLiteral("Too many %1 records: at most %2 are kept; nothing "
                                              "was stored")
                                   .arg(QLatin1String(k.kind))
                                   .arg(FAccess.recordsPerKind));
}

// Stores the submitted document with the profile fields taken from it; a field that is absent
// keeps its stored value.
qint32 UserServiceCore::PutUserInfo(qint32 UserId, qint32 RanNum, const QString &UserData)
{
    const Session s = session(UserId, RanNum);
    // Counted in characters first, so an oversized text is never parsed.
    if (UserData.size() > FAccess.userInfoBytes)
        checkSizes(UserData, QString());
    const UserInfoDocument::Submitted data = UserInfoDocument::parse(UserData);
    checkSizes(UserData, data.document);
    AccountTransaction tx(FStore);
    const Account a = account(s.sequence);
    QString domain = a.domain;
    // The policy is asked just for a new, non-empty name. A change of letter case skips it but is
    // still stored, and a submitted empty domain clears the stored one.
    if (data.hasDomain && data.domain.compare(a.domain, Qt::CaseInsensitive) != 0 &&
        !data.domain.isEmpty())
        FPolicy.check(data.domain, a.sequence, FStore, FPublisher);
    if (data.hasDomain)
        domain = data.domain;
    QString email = a.email;
    // An e-mail address is accepted here while the account has none; later a submitted one is
    // ignored, and changing it takes ModifySecuInfo and the answer.
    if (email.isEmpty() && data.hasEmail && !data.email.isEmpty()) {
        checkEmail(data.email);
        if (a.keyPending)
            checkMailRoom(a.sequence, data.email);
        email = data.email;
    }
    const QString userName = data.hasUserName ? data.userName : a.userName;
    // Another instance may have taken the name since the check; the index decides.
    if (!FStore.setProfile(a.sequence, domain, email, userName, data.document))
        fault("The domain is already registered");
    tx.commit();
    publish(a.sequence);
    return 1;
}

// The current answer must be given to change any of the three security items, including the answer
// itself.
void UserServiceCore::ModifySecuInfo(qint32 UserId, qint32 RanNum, const QString &Answer,
                                     SecuProperty SecuProperty, const QString &NewStr)
{
    const Session s = session(UserId, RanNum);
    const qint64 now = FClock.nowSecs();
    checkThrottle(FAnswerGuard, s.sequence, now);
    // The failure is counted outside the transaction, which the fault rolls back.
    if (!AccountKey::equalConstantTime(Answer, account(s.sequence).answer)) {
        FAnswerGuard.failed(s.sequence, FClientBucket, now);
        fault("The answer is not correct");
    }
    AccountTransaction tx(FStore);
    Account a = account(s.sequence);
    // The answer is compared again because another call may have changed it between the first
    // check and this transaction.
    if (!AccountKey::equalConstantTime(Answer, a.answer))
        fault("The answer is not correct");
    FAnswerGuard.succeeded(s.sequence, FClientBucket, now);
    // One item is replaced in the copy, and setSecurity then writes all three, the other two as
    // they were read in this transaction.
    switch (SecuProperty) {
    case SecuProperty::spEmail:
        checkEmail(NewStr);
        a.email = NewStr;
        break;
    case SecuProperty::spQuestion:
        a.question = NewStr;
        break;
    case SecuProperty::spAnswer:
        a.answer = NewStr;
        break;
    }
    FStore.setSecurity(a.sequence, a.email, a.question, a.answer);
    tx.commit();
}

void UserServiceCore::RebuildKey(qint32 UserId, qint32 RanNum)
{
    const Session s = session(UserId, RanNum);
    AccountTransaction tx(FStore);
    Account a = account(s.sequence);
    if (a.email.isEmpty())
        fault(NoEmail);
    // The quota is taken before the secret changes, so a refused mail leaves the old key valid.
    takeMail(a);
    a.secret = AccountKey::generateSecret();
    FStore.setSecret(a.sequence, a.secret);
    // Sent before the commit: if the mailer throws, the new secret is rolled back and the owner's
    // old key still works.
    mailKey(a, QStringLiteral("Your new Quillon account key"));
    tx.commit();
}

void UserServiceCore::ResendAnwser(qint32 UserId, qint32 RanNum)
{
    const Session s = session(UserId, RanNum);
    const Account a = account(s.sequence);
    if (a.email.isEmpty())
        fault(NoEmail);
    if (a.answer.isEmpty())
        fault("The account has no security answer");
    takeMail(a);
    MailMessage m;
    m.from = FMailFrom;
    m.to = a.email;
    m.subject = QStringLiteral("Your Quillon security answer");
    m.date = QDateTime::fromSecsSinceEpoch(FClock.nowSecs());
    m.body = QStringLiteral("Domain: %1\n\nQuestion: %2\nAnswer: %3\n")
                 .arg(a.domain, a.question, a.answer);
    FMailer.send(m);
}

// Works without a session, for an owner who has lost the key, and mails it to the stored address.
// An invalid name gives the same fault as an unregistered one.
void UserServiceCore::ResendKey(const QString &Domain, qint32 LangId)
{
    Q_UNUSED(LangId);
    FLastSequence = 0;
    sweepIfDue(FClock.nowSecs());
    const std::optional<Account> a =
        DomainName::isValid(Domain) ? FStore.findByDomain(Domain) : std::nullopt;
    if (!a)
        fault("Unknown domain");
    FLastSequence = a->sequence;
    if (a->email.isEmpty())
        fault(NoEmail);
    takeMail(*a);
    mailKey(*a, QStringLiteral("Your Quillon account key"));
}

QStringList UserServiceCore::GetDomainList(const QString &Domain)
{
    FLastSequence = 0;
    return FStore.domainsWithPrefix(Domain, DomainListLimit);
}

bool UserServiceCore::CheckExist(const QString &Domain)
{
    FLastSequence = 0;
    return DomainName::isValid(Domain) && FStore.findByDomain(Domain).has_value();
}

// Zero stands for both an invalid name and one that no account holds.
qint32 UserServiceCore::GetSeqByDomain(const QString &Domain)
{
    FLastSequence = 0;
    if (!DomainName::isValid(Domain))
        return 0;
    const std::optional<Account> a = FStore.findByDomain(Domain);
    return a ? qint32(a->sequence) : 0;
}

// The key is returned to the caller and not mailed. The early domain check gives a clear fault for
// the usual case; a zero sequence from the insert catches a name taken in between.
QString UserServiceCore::addAccount(const QString &domain, const QString &email,
                                    const QString &userName, const QString &question,
                                    const QString &answer)
{
    if (!DomainName::isValid(domain))
        fault("Invalid domain name");
    checkEmail(email);
    AccountTransaction tx(FStore);
    if (FStore.findByDomain(domain))
        fault("The domain is already registered");
    Account a;
    a.secret = AccountKey::generateSecret();
    a.domain = domain;
    a.email = email;
    a.userName = userName;
    a.question = question;
    a.answer = answer;
    a.created = FClock.nowSecs();
    // The operator made it, so an own domain needs no further approval.
    a.approvedDomain = domain;
    a.sequence = FStore.insert(a);
    // A client may have taken the name since the check; the index decides.
    if (a.sequence == 0)
        fault("The domain is already registered");
    tx.commit();
    publish(a.sequence);
    return AccountKey::format(a.sequence, a.secret);
}

// Approval stores the domain as the account holds it, not as the caller spelled it; withdrawing
// approval stores an empty string. The records are published again in both cases.
bool UserServiceCore::approveDomain(const QString &domain, bool approved)
{
    std::optional<Account> a;
    {
        AccountTransaction tx(FStore);
        a = DomainName::isValid(domain) ? FStore.findByDomain(domain) : std::nullopt;
        if (!a)
            return false;
        FStore.setApprovedDomain(a->sequence, approved ? a->domain : QString());
        tx.commit();
    }
    publish(a->sequence);
    return true;
}
