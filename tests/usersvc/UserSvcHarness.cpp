/*
 * Runs the user service inside the test process, on its own thread, with a temporary database and
 * outbox. The constructor builds the chain from store and mailer through core and dispatcher to
 * HTTP server in a blocking call on that thread, and the destructor takes it down there in
 * reverse. Tests reach the service over loopback HTTP with client() or notifyOnline(), or run work
 * directly on the core with onService(). They check results from outside, through a separate
 * database connection and the mail files in the outbox. FClock is shared with the service, so a
 * test moves time by advancing it.
 */
#include "tests/usersvc/UserSvcHarness.h"

#include "common/QuillonError.h"
#include "host/soap/UserSoapFace.h"
#include "tests/usersvc/RawHttp.h"
#include "usersvc/AccountStore.h"
#include "usersvc/ClientAddress.h"
#include "usersvc/DomainPolicy.h"
#include "usersvc/DomainWebServer.h"
#include "usersvc/OutboxMailer.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/RequestLog.h"
#include "usersvc/SoapDispatcher.h"
#include "usersvc/SoapRequestText.h"
#include "usersvc/UserServiceCore.h"
#include "usersvc/UserSvcHttpServer.h"
#include "usersvc/ZonePublisher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

PublishSettings UserSvcHarness::Setup::defaultPublish()
{
    PublishSettings p;
    p.freeDomains = PublishSettings::defaultFreeDomains();
    p.nameServers = {QStringLiteral("ns1.quillon.example")};
    p.webAddress = QStringLiteral("127.0.0.80");
    return p;
}

UserSvcHarness::UserSvcHarness(const Setup &setup)
{
    // Loopback only, whatever proxy the environment names.
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    // This switch is static and outlives the harness, so the destructor turns it on again.
    RequestLog::setEnabled(false);
    // The thread has to run before the blocking call below, which would otherwise wait forever for
    // an event loop that never starts.
    FThread.start();
    FContext = new QObject;
    FContext->moveToThread(&FThread);
    // Building the objects here gives the Qt ones the service thread's affinity, so their socket
    // events are handled there. Because the call blocks, setup may be captured by reference, and
    // the ports and FSetupError are ready to read once it returns.
    QMetaObject::invokeMethod(
        FContext,
        [this, &setup] {
            FStore = std::make_unique<AccountStore>();
            FStore->open(dbPath());
            FMailer = std::make_unique<OutboxMailer>(outbox());
            FCore = std::make_unique<UserServiceCore>(*FStore, *FMailer, FClock);
            FCore->setLimits(setup.limits);
            FCore->setAccessLimits(setup.access);
            // The policy takes its free domains and name servers from setup.zones even when
            // publishing is off.
            FCore->setDomainPolicy(
                DomainPolicy({setup.zones.freeDomains, setup.zones.nameServers,
                              DomainPolicy::defaultWebNames(), AccessLimits::defaultReserved()}));
            if (setup.publish) {
                PublishSettings p = setup.zones;
                if (p.target.isEmpty())
                    p.target = QStringLiteral("sqlite:") + zonesPath();
                FPublisher = std::make_unique<ZonePublisher>(p, FClock);
                try {
                    FPublisher->open();
                    FCore->setPublisher(FPublisher.get());
                } catch (const QuillonError &e) {
                    // Returning here leaves FServer unset and FPort at 0. The message is kept so
                    // that the failure is reported on the test thread after the call.
                    FSetupError = e.message();
                    return;
                }
            }
            if (setup.web) {
                FWeb = std::make_unique<DomainWebServer>(*FStore);
                FWeb->setConnectionLimits(setup.connections);
                // Port 0 lets the system pick a free port, so harnesses running side by side do
                // not collide.
                FWebPort = FWeb->listenOn(QHostAddress(QHostAddress::LocalHost), 0);
            }
            FDispatcher = std::make_unique<SoapDispatcher>(*FCore);
            FServer = std::make_unique<UserSvcHttpServer>(*FDispatcher);
            QList<QPair<QHostAddress, int>> proxies;
            ClientAddress::parseProxies(setup.trustedProxies, &proxies);
            FServer->setClientAddress(ClientAddress(proxies));
            // The HTTP server's limits also need the proxy list, so it goes into a copy; the web
            // server above got the limits as they came.
            ConnectionLimits connections = setup.connections;
            connections.proxies = ClientAddress(proxies);
            FServer->setConnectionLimits(connections);
            FPort = FServer->listenOn(QHostAddress(QHostAddress::LocalHost), 0);
        },
        Qt::BlockingQueuedConnection);
    // A failed publisher also leaves the port at 0, so the more precise message is tested first.
    if (!FSetupError.isEmpty())
        ADD_FAILURE() << FSetupError.toStdString();
    else if (FPort == 0)
        ADD_FAILURE() << "the service did not start";
}

UserSvcHarness::~UserSvcHarness()
{
    QMetaObject::invokeMethod(
        FContext,
        [this] {
            // Users go before what they use: the core holds a raw pointer to the publisher and
            // works on the store and mailer, so it is reset ahead of them. Parts that were never
            // built are null, and resetting them does nothing.
            FServer.reset();
            FWeb.reset();
            FDispatcher.reset();
            FCore.reset();
            FPublisher.reset();
            FMailer.reset();
            FStore.reset();
            delete FContext;
        },
        Qt::BlockingQueuedConnection);
    FThread.quit();
    // A QThread must not be destroyed while it still runs, so the destructor waits for the loop to
    // end.
    FThread.wait();
    RequestLog::setEnabled(true);
}

QString UserSvcHarness::url() const
{
    return UserServiceUrl(QStringLiteral("127.0.0.1:%1").arg(FPort));
}

std::unique_ptr<IUserOperation> UserSvcHarness::client() const
{
    return CreateUserOperation(url());
}

QStringList UserSvcHarness::takeNewMails()
{
    QStringList mails;
    const QDir dir(outbox());
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : files) {
        // Files are told apart by name alone. A name is marked before the file is opened, so one
        // that cannot be read is skipped for good.
        if (FSeenMails.contains(info.fileName()))
            continue;
        FSeenMails.insert(info.fileName());
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            mails.append(QString::fromUtf8(file.readAll()));
    }
    return mails;
}

void UserSvcHarness::onService(const std::function<void(UserServiceCore &)> &work)
{
    // Must be called from another thread than the service's, or the blocking call deadlocks. The
    // work should catch its own exceptions, since they must not travel through Qt's event loop.
    QMetaObject::invokeMethod(
        FContext, [this, &work] { work(*FCore); }, Qt::BlockingQueuedConnection);
}

int UserSvcHarness::notifyOnline(qint32 userId, qint32 ranNum, const QString &forwardedFor)
{
    const auto param = [](const char *name, qint64 value) -> QByteArray {
        return QByteArray("<") + name + " xsi:type=\"xsd:int\">" + QByteArray::number(value) +
               "</" + name + ">";
    };
    const QByteArray body = SoapRequestText(
        "NotifyOnline",
        param("UserId", userId) + param("RanNum", ranNum) +
            param("OnlineIP", PackedIpv4::fromDotted(QStringLiteral("192.168.1.10"))) +
            param("OnlinePort", 80));
    const QByteArray request = "POST /services/UserSoapSvc.dll/soap/IUserOperation HTTP/1.1\r\n"
                               "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                               "X-Forwarded-For: " +
                               forwardedFor.toLatin1() +
                               "\r\nContent-Length: " + QByteArray::number(body.size()) +
                               "\r\n\r\n" + body;
    return rawExchange(FPort, request).status;
}

QVariant UserSvcHarness::queryValue(const QString &sql, const QVariantList &bind)
{
    // The inner block destroys the query and the database handle before removeDatabase(), which
    // requires that nothing still uses the connection.
    QVariant result;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("harness-read"));
        db.setDatabaseName(dbPath());
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (int i = 0; i < bind.size(); ++i)
                q.bindValue(i, bind.at(i));
            // A failed open, a failed query and an empty result all leave an invalid QVariant,
            // which callers see as 0 from toInt() or as an empty string.
            if (q.exec() && q.next())
                result = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("harness-read"));
    return result;
}

QString keyInMail(const QString &mail)
{
    // Matches digits, a hyphen, then capitals or digits: "Account key: 7-ABC9" gives "7-ABC9".
    static const QRegularExpression pattern(QStringLiteral("Account key: ([0-9]+-[A-Z0-9]+)"));
    const QRegularExpressionMatch m = pattern.match(mail);
    return m.hasMatch() ? m.captured(1) : QString();
}
