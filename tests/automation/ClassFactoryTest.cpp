#include "AutomationFixture.h"
#include "QuillonError.h"
#include "TarnwickBus.h"
#include "Waiting.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

const QString UserManagerId = QString::fromLatin1(TarnwickBus::UserManagerProgId);
const QString SvcInvokerId = QString::fromLatin1(TarnwickBus::SvcInvokerProgId);

class ClassFactoryTest : public AutomationTest
{
protected:
    void SetUp() override
    {
        AutomationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start());
    }
};

TEST_F(ClassFactoryTest, CreatesEachClassUnderItsInterfaceAndReleasesIt)
{
    QSignalSpy released(FFactory.get(), &TClassFactory::lastObjectReleased);
    const QDBusObjectPath manager = Client().Create(UserManagerId);
    const QDBusObjectPath invoker = Client().Create(SvcInvokerId);
    ASSERT_TRUE(manager.path().startsWith(QLatin1String("/com/brevant/Tarnwick/")));
    ASSERT_NE(manager.path(), invoker.path());
    EXPECT_EQ(FFactory->ObjectCount(), 2);

    EXPECT_EQ(Client().Get(manager, QStringLiteral("UserState")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(Client().Call(invoker, QStringLiteral("RegService")).type(),
              QDBusMessage::ReplyMessage);

    EXPECT_EQ(Client().Release(manager).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(released.count(), 0);
    EXPECT_EQ(Client().Release(invoker).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(FFactory->ObjectCount(), 0);
    // A released object is gone from the bus, and cannot be released twice.
    EXPECT_EQ(Client().Get(manager, QStringLiteral("UserState")).type(),
              QDBusMessage::ErrorMessage);
    EXPECT_EQ(Client().Release(manager).type(), QDBusMessage::ErrorMessage);
}

TEST_F(ClassFactoryTest, OtherProgramIdentifiersAreNotRegistered)
{
    for (const QString &progId :
         {QString(), QStringLiteral("Tarnwick.Other"), QStringLiteral("tarnwick.usermanager"),
          QStringLiteral("Tarnwick.UserManager ")}) {
        const QDBusMessage reply = Client().CallFactory(QStringLiteral("CreateObject"), {progId});
        EXPECT_EQ(reply.errorName(), QLatin1String(TarnwickBus::ErrorClassNotRegistered))
            << "progId \"" << progId.toStdString() << "\"";
    }
    EXPECT_EQ(FFactory->ObjectCount(), 0);
}

TEST_F(ClassFactoryTest, OnlyTheOwnerCallsAnObjectOrReleasesIt)
{
    BusClient other(QStringLiteral("automation-test-other"));
    const QDBusObjectPath manager = Client().Create(UserManagerId);

    EXPECT_EQ(other.Call(manager, QStringLiteral("LoadSetting")).errorName(),
              QLatin1String(TarnwickBus::ErrorAccessDenied));
    EXPECT_EQ(other.Release(manager).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(FFactory->ObjectCount(), 1);

    EXPECT_EQ(Client().Call(manager, QStringLiteral("LoadSetting")).errorName(),
              QLatin1String(TarnwickBus::ErrorUnexpected))
        << "the owner reaches the member itself";
}

// What an invoker's calls add to ServerCount while it lives; its release takes all of it back.
struct RoleCase
{
    const char *Name;
    QStringList Calls;
    int WhileAlive;
};

TEST_F(ClassFactoryTest, ServerCountFollowsTheRoleOfEachInvoker)
{
    const QList<RoleCase> cases = {
        {"no call", {}, 0},
        {"RegServer", {QStringLiteral("RegServer")}, 1},
        {"RegService", {QStringLiteral("RegService")}, 0},
        {"RegServer twice", {QStringLiteral("RegServer"), QStringLiteral("RegServer")}, 1},
        {"RegServer then RegService",
         {QStringLiteral("RegServer"), QStringLiteral("RegService")},
         0},
        {"RegService then RegServer",
         {QStringLiteral("RegService"), QStringLiteral("RegServer")},
         1},
    };
    for (const RoleCase &c : cases) {
        const QDBusObjectPath invoker = Client().Create(SvcInvokerId);
        for (const QString &call : c.Calls)
            ASSERT_EQ(Client().Call(invoker, call).type(), QDBusMessage::ReplyMessage) << c.Name;
        EXPECT_EQ(FFactory->ServerCount(), c.WhileAlive) << c.Name;
        Client().Release(invoker);
        EXPECT_EQ(FFactory->ServerCount(), 0) << c.Name << ", after release";
    }
}

TEST_F(ClassFactoryTest, TwoToolsCountTwiceUntilBothAreGone)
{
    BusClient other(QStringLiteral("automation-test-other"));
    const QDBusObjectPath first = Client().Create(SvcInvokerId);
    const QDBusObjectPath second = other.Create(SvcInvokerId);
    Client().Call(first, QStringLiteral("RegServer"));
    other.Call(second, QStringLiteral("RegServer"));
    EXPECT_EQ(FFactory->ServerCount(), 2);
    Client().Release(first);
    EXPECT_EQ(FFactory->ServerCount(), 1);
    other.Release(second);
    EXPECT_EQ(FFactory->ServerCount(), 0);
}

TEST_F(ClassFactoryTest, ObjectsOfAClientThatDiesAreReleased)
{
    QSignalSpy released(FFactory.get(), &TClassFactory::lastObjectReleased);
    QProcess client;
    client.start(qEnvironmentVariable("QUILLON_BINARY_DIR") +
                     QStringLiteral("/tests/automation/automation_test_client"),
                 {SvcInvokerId, UserManagerId, SvcInvokerId});
    ASSERT_TRUE(WaitFor([&] {
        return client.readAllStandardOutput().contains("ready") ||
               client.state() == QProcess::NotRunning;
    })) << "the client never got ready";
    ASSERT_EQ(client.state(), QProcess::Running) << client.readAllStandardError().toStdString();
    EXPECT_EQ(FFactory->ServerCount(), 2);
    EXPECT_EQ(FFactory->ObjectCount(), 3);

    client.kill();
    client.waitForFinished();
    EXPECT_TRUE(WaitFor([&] { return FFactory->ObjectCount() == 0; }));
    EXPECT_EQ(FFactory->ServerCount(), 0);
    EXPECT_EQ(released.count(), 1);
}

TEST_F(ClassFactoryTest, ASecondHostCannotTakeTheName)
{
    const QString name = QStringLiteral("automation-test-second-host");
    {
        TClassFactory second(
            *FSession, QDBusConnection::connectToBus(QDBusConnection::SessionBus, name), false);
        EXPECT_THROW(second.Register(), QuillonError);
    }
    QDBusConnection::disconnectFromBus(name);
    // The first one still serves.
    EXPECT_EQ(Client().CallFactory(QStringLiteral("CreateObject"), {SvcInvokerId}).type(),
              QDBusMessage::ReplyMessage);
}

TEST(CallerCheckTest, RootIsAlwaysAdmittedAndAnUnknownGroupAdmitsNobodyElse)
{
    EXPECT_TRUE(TCallerCheck::UidAllowed(0, QStringLiteral("no-such-group-here")));
    EXPECT_FALSE(TCallerCheck::UidAllowed(65534, QStringLiteral("no-such-group-here")));
    // Every user is in its own primary group.
    EXPECT_TRUE(TCallerCheck::UidAllowed(65534, QStringLiteral("nogroup")));
}

} // namespace

namespace {

// The wire contract that clients are written against: names and D-Bus signatures.
TEST_F(ClassFactoryTest, ObjectsPublishTheContractedMembers)
{
    const struct
    {
        QString ProgId;
        QStringList Members;
    } classes[] = {
        {UserManagerId,
         {QStringLiteral("<property name=\"UserState\" type=\"i\" access=\"read\"/>"),
          QStringLiteral("<property name=\"Answer\" type=\"s\" access=\"readwrite\"/>"),
          QStringLiteral("<property name=\"Online\" type=\"b\" access=\"read\"/>"),
          QStringLiteral("<method name=\"ChangeUser\"><arg name=\"RegKey\" type=\"s\" "
                         "direction=\"in\"/>"),
          QStringLiteral("<method name=\"LoadUser\"><arg type=\"s\" direction=\"out\"/>"
                         "<arg name=\"remote\" type=\"b\" direction=\"in\"/>"),
          QStringLiteral("<method name=\"GetDomainList\"><arg type=\"as\" direction=\"out\"/>"),
          QStringLiteral("<method name=\"GetSeqByDomain\"><arg type=\"i\" direction=\"out\"/>"),
          QStringLiteral("<method name=\"NewUser\"><arg name=\"UserName\" type=\"s\" "
                         "direction=\"in\"/><arg name=\"Domain\" type=\"s\" direction=\"in\"/>"
                         "<arg name=\"Email\" type=\"s\" direction=\"in\"/><arg name=\"Answer\" "
                         "type=\"s\" direction=\"in\"/>"),
          QStringLiteral("<method name=\"SignIn\"><arg type=\"b\" direction=\"out\"/>")}},
        {SvcInvokerId,
         {QStringLiteral("<method name=\"RegService\">"),
          QStringLiteral("<method name=\"RegServer\">")}},
    };
    for (const auto &c : classes) {
        const QDBusObjectPath path = Client().Create(c.ProgId);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(TarnwickBus::ServiceName), path.path(),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                            QStringLiteral("introspect"));
        QString xml = bus.call(call, QDBus::BlockWithGui).arguments().value(0).toString();
        QDBusConnection::disconnectFromBus(QStringLiteral("introspect"));
        xml.replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
        EXPECT_TRUE(xml.contains(
            QStringLiteral("<interface name=\"%1\">").arg(BusClient::InterfaceOf(path))))
            << xml.toStdString();
        for (const QString &member : c.Members)
            EXPECT_TRUE(xml.contains(member))
                << member.toStdString() << "\nin " << xml.toStdString();
    }
}

} // namespace
