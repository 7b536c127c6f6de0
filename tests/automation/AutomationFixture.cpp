/*
 * Sets up and tears down the surroundings of the automation tests, and gives them short helpers
 * for calling the host over the bus. SetUp only prepares the folder, the user service and the app
 * profile. A test then calls StartSession or Start, so it can write UserProfile.xml or store keys
 * before the session exists. Manager calls go through CallManager to a lazily made client and a
 * lazily created user manager, and Succeeds, Result and ErrorOf differ only in the outcome they
 * demand.
 */
#include "tests/automation/AutomationFixture.h"

#include "common/Common.h"
#include "host/automation/TarnwickBus.h"
#include "tests/automation/Waiting.h"

#include <QDBusMessage>

void AutomationTest::SetUp()
{
    // A fatal assertion returns only from the function it stands in, so each helper is wrapped to
    // make its failure end SetUp too.
    ASSERT_NO_FATAL_FAILURE(FInstall.SetUp());
    ASSERT_NO_FATAL_FAILURE(FService.Start());
    // Runs after the service has started, because the profile is filled in with FService.Host().
    WriteAppProfile();
}

void AutomationTest::TearDown()
{
    // The reverse of the order of creation: the client leaves the bus first, and the factory goes
    // before the session it was built on.
    FClient.reset();
    FFactory.reset();
    FSession.reset();
    FInstall.TearDown();
}

QString AutomationTest::AppPath(const QString &name) const
{
    return FInstall.Path(name);
}

void AutomationTest::WriteAppProfile()
{
    FInstall.WriteAppProfile(FService.Host());
}

void AutomationTest::WriteUsers(const QList<StoredUser> &users)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n");
    for (const StoredUser &user : users) {
        // Flags are written as -1 for true and 0 for false, so an active user gets Active="-1".
        // The four strings are passed in one arg() call, which fills %3 to %6 in a single pass.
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
    FInstall.WriteFile(QStringLiteral("UserProfile.xml"), text);
}

QByteArray AutomationTest::ReadFile(const QString &name) const
{
    return FInstall.ReadFile(name);
}

qint32 AutomationTest::AddAccount(const QString &domain, QString *key)
{
    const QString added =
        FService.AddAccount(domain, QStringLiteral("owner@quillon.test"),
                            QStringLiteral("First pet?"), QString::fromLatin1(Answer));
    // The key is handed out for tests that need its text; the return value comes from storing it
    // in the folder.
    if (key)
        *key = added;
    return FInstall.StoreKey(added);
}

void AutomationTest::StartSession()
{
    FSession = TarnwickInstallFolder::StartSession();
}

void AutomationTest::Start()
{
    StartSession();
    FFactory = std::make_unique<TClassFactory>(*FSession, QDBusConnection::sessionBus(), false);
    // Register throws when the bus name is already held, and the test stops here instead of
    // calling a host that is not there.
    ASSERT_NO_THROW(FFactory->Register());
}

void AutomationTest::SetNetwork(bool online)
{
    FInstall.SetNetwork(online);
}

void AutomationTest::WaitOnline()
{
    // A timeout ends only this helper; a caller that must stop as well has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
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
    // A failed creation leaves the path empty, so the next call tries again instead of using a bad
    // path.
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
    // The expectation above does not stop the test, and value(0) gives an invalid QVariant when
    // the reply has no arguments.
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
