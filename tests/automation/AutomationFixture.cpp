#include "AutomationFixture.h"

#include "Common.h"
#include "TAccountKeys.h"
#include "TNetworkState.h"
#include "TarnwickBus.h"
#include "Waiting.h"

#include <QDBusMessage>
#include <QFile>
#include <QTcpSocket>

namespace {

constexpr int FastProbeMsec = 100;

void WriteText(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text.toUtf8());
}

} // namespace

void AutomationTest::SetUp()
{
    ASSERT_TRUE(FAppDir.isValid());
    FPreviousAppDir = qgetenv("QUILLON_APP_DIR");
    qputenv("QUILLON_APP_DIR", FAppDir.path().toLocal8Bit());
    FPreviousTable = InstallTarnwickText();
    ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost));
    FProbePort = FProbe.serverPort();
    QObject::connect(&FProbe, &QTcpServer::newConnection, &FProbe, [this] {
        while (QTcpSocket *socket = FProbe.nextPendingConnection())
            socket->deleteLater();
    });
    ASSERT_NO_FATAL_FAILURE(FService.Start());
    WriteAppProfile();
}

void AutomationTest::TearDown()
{
    FClient.reset();
    FFactory.reset();
    FSession.reset();
    InstallStringTable(FPreviousTable);
    if (FPreviousAppDir.isNull())
        qunsetenv("QUILLON_APP_DIR");
    else
        qputenv("QUILLON_APP_DIR", FPreviousAppDir);
}

QString AutomationTest::AppPath(const QString &name) const
{
    return FAppDir.filePath(name);
}

void AutomationTest::WriteAppProfile()
{
    WriteText(AppPath(QStringLiteral("AppProfile.xml")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<Application>\n"
                             "  <Language>1033</Language>\n"
                             "  <Version>1.0.0</Version>\n"
                             "  <Hosts>\n    <Host>%1</Host>\n  </Hosts>\n"
                             "  <NetState>\n    <Host>127.0.0.1</Host>\n    <Port>%2</Port>\n"
                             "    <Interval>1</Interval>\n  </NetState>\n"
                             "</Application>\n")
                  .arg(FService.Host())
                  .arg(FProbePort));
}

void AutomationTest::WriteUsers(const QList<StoredUser> &users)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n");
    for (const StoredUser &user : users) {
        text += QStringLiteral("  <User Sequence=\"%1\" Active=\"%2\">\n"
                               "    <UserInfo Modified=\"0\"><OnlineIP>0</OnlineIP>"
                               "<OnlinePort>8080</OnlinePort><Domain>%3</Domain>"
                               "<Email>%4</Email><Question>%5</Question></UserInfo>\n"
                               "    <LocalSetting><Host>%6</Host><HeartBeat>300</HeartBeat>"
                               "<AutoConnect>%7</AutoConnect></LocalSetting>\n"
                               "  </User>\n")
                    .arg(user.Sequence)
                    .arg(user.Active ? -1 : 0)
                    .arg(user.Domain, user.Email, user.Question, FService.Host())
                    .arg(user.AutoConnect ? -1 : 0);
    }
    text += QStringLiteral("</Users>\n");
    WriteText(AppPath(QStringLiteral("UserProfile.xml")), text);
}

QByteArray AutomationTest::ReadFile(const QString &name) const
{
    QFile file(AppPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

qint32 AutomationTest::AddAccount(const QString &domain, QString *key)
{
    const QString added =
        FService.AddAccount(domain, QStringLiteral("owner@quillon.test"),
                            QStringLiteral("First pet?"), QString::fromLatin1(Answer));
    TAccountKeys(AppPath(QStringLiteral("AccountKeys"))).Store(added);
    if (key)
        *key = added;
    return TAccountKeys::SequenceOf(added).value_or(0);
}

void AutomationTest::StartSession()
{
    TSessionOptions options;
    options.DefaultDetectHost.clear(); // only the profile's probe host is ever contacted
    FSession = std::make_unique<TSessionController>(std::move(options));
    FSession->InitService();
    if (TNetworkState *detector = FSession->NetworkState())
        detector->SetDetectInterval(FastProbeMsec);
}

void AutomationTest::Start()
{
    StartSession();
    FFactory = std::make_unique<TClassFactory>(*FSession, QDBusConnection::sessionBus(), false);
    ASSERT_NO_THROW(FFactory->Register());
}

void AutomationTest::SetNetwork(bool online)
{
    if (!online) {
        FProbe.close();
        return;
    }
    if (!FProbe.isListening()) {
        ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost, FProbePort));
    }
}

void AutomationTest::WaitOnline()
{
    ASSERT_TRUE(WaitFor([this] { return FSession->IsOnline(); })) << "never online";
}

void AutomationTest::WaitOffline()
{
    ASSERT_TRUE(WaitFor([this] { return !FSession->IsOnline(); })) << "never offline";
}

BusClient &AutomationTest::Client()
{
    if (!FClient)
        FClient = std::make_unique<BusClient>(QStringLiteral("automation-test-client"));
    return *FClient;
}

QDBusObjectPath AutomationTest::Manager()
{
    if (FManager.path().isEmpty())
        FManager = Client().Create(QString::fromLatin1(TarnwickBus::UserManagerProgId));
    return FManager;
}

QDBusMessage AutomationTest::CallManager(const QString &method, const QVariantList &arguments)
{
    return Client().Call(Manager(), method, arguments);
}

bool AutomationTest::Succeeds(const QString &method, const QVariantList &arguments)
{
    const QDBusMessage reply = CallManager(method, arguments);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    ADD_FAILURE() << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return false;
}

QVariant AutomationTest::Result(const QString &method, const QVariantList &arguments)
{
    const QDBusMessage reply = CallManager(method, arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply.arguments().value(0);
}

QString AutomationTest::ErrorOf(const QString &method, const QVariantList &arguments)
{
    const QDBusMessage reply = CallManager(method, arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method.toStdString() << " succeeded";
    EXPECT_EQ(reply.errorName(), QLatin1String(TarnwickBus::ErrorUnexpected))
        << method.toStdString();
    return reply.errorMessage();
}

QString AutomationTest::Text(TarnwickText::Id id)
{
    return LoadResText(id);
}
