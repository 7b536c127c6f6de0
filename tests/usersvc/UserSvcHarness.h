#pragma once

#include "common/QuillonError.h"
#include "usersvc/AccessLimits.h"
#include "usersvc/ConnectionLimits.h"
#include "usersvc/IClock.h"
#include "usersvc/PublishSettings.h"
#include "usersvc/ServiceLimits.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class IUserOperation;
class AccountStore;
class OutboxMailer;
class UserServiceCore;
class SoapDispatcher;
class UserSvcHttpServer;
class ZonePublisher;
class DomainWebServer;

// The language and random number the tests' sessions sign in with.
inline constexpr qint32 Lang = 1033;
inline constexpr qint32 RanNum = 4242;

// DOC with element NAME's content (or its empty form) replaced by VALUE, taken as markup.
inline QString withElement(QString doc, const QString &name, const QString &value)
{
    const QRegularExpression re(QStringLiteral("<%1>.*?</%1>|<%1 ?/>").arg(name),
                                QRegularExpression::DotMatchesEverythingOption);
    return doc.replace(re, QStringLiteral("<%1>%2</%1>").arg(name, value));
}

// The text of the fault a call raises, or "<no fault>".
inline QString faultOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const QuillonError &e) {
        return e.message();
    }
    return QStringLiteral("<no fault>");
}

class ManualClock : public IClock
{
public:
    qint64 nowSecs() const override { return FNow; }
    void advance(qint64 secs) { FNow += secs; }

private:
    std::atomic<qint64> FNow{1'700'000'000};
};

// The real service on a loopback port, run on a thread of its own so that blocking clients on
// the test thread can talk to it; a temporary database and outbox; a clock the test moves.
class UserSvcHarness
{
public:
    struct Setup
    {
        // Publishes into zonesPath() unless zones.target names another place.
        bool publish = false;
        PublishSettings zones = defaultPublish();
        bool web = false;
        ServiceLimits limits;
        AccessLimits access;
        // Whose X-Forwarded-For the service believes.
        QString trustedProxies;
        ConnectionLimits connections;

        static PublishSettings defaultPublish();
    };

    UserSvcHarness() : UserSvcHarness(Setup()) {}
    explicit UserSvcHarness(const Setup &setup);
    ~UserSvcHarness();

    quint16 port() const { return FPort; }
    QString url() const;
    QString dbPath() const { return FDir.filePath(QStringLiteral("accounts.sqlite")); }
    QString outbox() const { return FDir.filePath(QStringLiteral("outbox")); }
    QString zonesPath() const { return FDir.filePath(QStringLiteral("zones.sqlite")); }
    QString dir() const { return FDir.path(); }
    quint16 webPort() const { return FWebPort; }
    std::unique_ptr<IUserOperation> client() const;
    ManualClock &clock() { return FClock; }

    // Mails written since the last call, in the order written.
    QStringList takeNewMails();
    // Runs on the service's thread and waits for it.
    void onService(const std::function<void(UserServiceCore &)> &work);
    // NotifyOnline over a raw connection that says it forwards for forwardedFor (the service
    // believes it only when 127.0.0.1 is a trusted proxy); reports 192.168.1.10, a router's
    // private address. Returns the HTTP status.
    int notifyOnline(qint32 userId, qint32 ranNum, const QString &forwardedFor);
    // A fresh read of one value from the database, beside the service's own connection.
    QVariant queryValue(const QString &sql, const QVariantList &bind = {});

private:
    QTemporaryDir FDir;
    ManualClock FClock;
    QThread FThread;
    QObject *FContext = nullptr;
    std::unique_ptr<AccountStore> FStore;
    std::unique_ptr<OutboxMailer> FMailer;
    std::unique_ptr<UserServiceCore> FCore;
    std::unique_ptr<SoapDispatcher> FDispatcher;
    std::unique_ptr<UserSvcHttpServer> FServer;
    std::unique_ptr<ZonePublisher> FPublisher;
    std::unique_ptr<DomainWebServer> FWeb;
    quint16 FPort = 0;
    quint16 FWebPort = 0;
    QString FSetupError;
    QSet<QString> FSeenMails;
};

// The key that a mail carries, empty when none.
QString keyInMail(const QString &mail);
