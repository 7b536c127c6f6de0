/*
 * Checks the class factory from both sides: clients call it over the session bus, while the tests
 * read its object and server counts and its signal directly in the same process. The cases cover
 * creation and release, ownership by the calling connection, the standard D-Bus interfaces, the
 * counting of invokers and the death of a client. Others cover the contest for the bus name and
 * the admission of callers by user id. Where two callers are needed, a second BusClient supplies
 * them, since the host tells clients apart by connection. The last test pins the member names and
 * signatures that the objects publish.
 */
#include "common/QuillonError.h"
#include "host/automation/TarnwickBus.h"
#include "tests/automation/AutomationFixture.h"
#include "tests/automation/Waiting.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

const QString UserManagerId = QString::fromLatin1(TarnwickBus::UserManagerProgId);
const QString SvcInvokerId = QString::fromLatin1(TarnwickBus::SvcInvokerProgId);
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

// Starts the session and the factory before each test, which the base fixture leaves to the test.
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
    // The spy listens inside this process, so it counts emissions of the signal without going
    // through the bus.
    QSignalSpy released(FFactory.get(), &TClassFactory::lastObjectReleased);
    const QDBusObjectPath manager = Client().Create(UserManagerId);
    const QDBusObjectPath invoker = Client().Create(SvcInvokerId);
    ASSERT_TRUE(manager.path().startsWith(QLatin1String("/com/brevant/Tarnwick/")));
    ASSERT_NE(manager.path(), invoker.path());
    EXPECT_EQ(FFactory->ObjectCount(), 2);

    // One call on each object shows that both are served under the interface that InterfaceOf
    // derives from their paths.
    EXPECT_EQ(Client().Get(manager, QStringLiteral("UserState")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(Client().Call(invoker, QStringLiteral("RegService")).type(),
              QDBusMessage::ReplyMessage);

    EXPECT_EQ(Client().Release(manager).type(), QDBusMessage::ReplyMessage);
    // The signal belongs to the count reaching zero: going from two objects to one leaves it
    // silent, and going from one to none emits it once.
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
    // The match is exact: an empty name, another name, the right name in lower case and the right
    // name with a trailing space are all refused.
    for (const QString &progId :
         {QString(), QStringLiteral("Tarnwick.Other"), QStringLiteral("tarnwick.usermanager"),
          QStringLiteral("Tarnwick.UserManager ")}) {
        const QDBusMessage reply = Client().CallFactory(QStringLiteral("CreateObject"), {progId});
        EXPECT_EQ(reply.errorName(), QLatin1String(TarnwickBus::ErrorClassNotRegistered))
            << "progId \"" << progId.toStdString() << "\"";
    }
    // A refused creation must leave no object behind.
    EXPECT_EQ(FFactory->ObjectCount(), 0);
}

TEST_F(ClassFactoryTest, OnlyTheOwnerCallsAnObjectOrReleasesIt)
{
    // A second connection in the same process has a unique name of its own, which is enough to
    // make it a stranger to the object.
    BusClient other(QStringLiteral("automation-test-other"));
    const QDBusObjectPath manager = Client().Create(UserManagerId);

    EXPECT_EQ(other.Call(manager, QStringLiteral("LoadSetting")).errorName(),
              QLatin1String(TarnwickBus::ErrorAccessDenied));
    EXPECT_EQ(other.Release(manager).type(), QDBusMessage::ErrorMessage);
    // The count shows that the refused release did not remove the object all the same.
    EXPECT_EQ(FFactory->ObjectCount(), 1);

    // LoadSetting fails for the owner as well, but with the member's own error. The different
    // error name proves that the call got past the owner check.
    EXPECT_EQ(Client().Call(manager, QStringLiteral("LoadSetting")).errorName(),
              QLatin1String(TarnwickBus::ErrorUnexpected))
        << "the owner reaches the member itself";

    // The answer a client gave is not another client's to read or replace.
    const QString answer = QStringLiteral("the owner's answer");
    ASSERT_EQ(Client().Set(manager, QStringLiteral("Answer"), answer).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(other.Get(manager, QStringLiteral("Answer")).errorName(),
              QLatin1String(TarnwickBus::ErrorAccessDenied));
    EXPECT_EQ(other.Set(manager, QStringLiteral("Answer"), QStringLiteral("x")).errorName(),
              QLatin1String(TarnwickBus::ErrorAccessDenied));
    // GetAll would give away Answer along with the rest, so it needs the same check as Get.
    EXPECT_EQ(other
                  .Send(manager.path(), Properties, QStringLiteral("GetAll"),
                        {BusClient::InterfaceOf(manager)})
                  .errorName(),
              QLatin1String(TarnwickBus::ErrorAccessDenied));
    // The owner's value must have survived the refused Set. Get returns a variant inside the
    // reply, hence the unwrapping through QDBusVariant.
    const QDBusMessage read = Client().Get(manager, QStringLiteral("Answer"));
    EXPECT_EQ(read.arguments().value(0).value<QDBusVariant>().variant().toString(), answer);
}

// The object's own interface and the standard ones, asked by its owner.
struct BusCallCase
{
    const char *Name;
    QString Interface;
    QString Member;
    QVariantList Arguments;
    const char *Error; // nullptr: a reply
};

TEST_F(ClassFactoryTest, ObjectsAnswerTheStandardInterfacesAndRefuseMalformedCalls)
{
    // Every call below comes from the owner, so no refusal can be put down to ownership.
    const QDBusObjectPath manager = Client().Create(UserManagerId);
    const QString own = BusClient::InterfaceOf(manager);
    const QString other = QStringLiteral("com.example.Other");
    const QVariant text = QStringLiteral("text");
    // Each refused row breaks one rule and expects the standard error for it. UserState is offered
    // an integer, its own type, so only its read-only access can be the cause. Answer is offered
    // the number 7, which must be refused and not turned into text. LoadUser gets text for a
    // boolean, and NewUser gets two of its four arguments. The property objectName, which every
    // QObject has, must stay hidden.
    const QList<BusCallCase> cases = {
        {"Get", Properties, QStringLiteral("Get"), {own, QStringLiteral("UserState")}, nullptr},
        {"Get without an interface",
         Properties,
         QStringLiteral("Get"),
         {QString(), QStringLiteral("Online")},
         nullptr},
        {"GetAll", Properties, QStringLiteral("GetAll"), {own}, nullptr},
        {"Get of an unknown property",
         Properties,
         QStringLiteral("Get"),
         {own, QStringLiteral("objectName")},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {"Get on another interface",
         Properties,
         QStringLiteral("Get"),
         {other, QStringLiteral("Answer")},
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {"Set of a read-only property",
         Properties,
         QStringLiteral("Set"),
         {own, QStringLiteral("UserState"), QVariant::fromValue(QDBusVariant(2))},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {"Set of a value of the wrong type",
         Properties,
         QStringLiteral("Set"),
         {own, QStringLiteral("Answer"), QVariant::fromValue(QDBusVariant(7))},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Get with the wrong arguments",
         Properties,
         QStringLiteral("Get"),
         {own},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"method with the wrong argument type",
         own,
         QStringLiteral("LoadUser"),
         {text},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"method with too few arguments",
         own,
         QStringLiteral("NewUser"),
         {text, text},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"unknown method",
         own,
         QStringLiteral("Format"),
         {},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"private helper",
         own,
         QStringLiteral("CheckOnline"),
         {},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"method on another interface",
         other,
         QStringLiteral("LoadSetting"),
         {},
         "org.freedesktop.DBus.Error.UnknownInterface"},
    };
    for (const BusCallCase &c : cases) {
        const QDBusMessage reply =
            Client().Send(manager.path(), c.Interface, c.Member, c.Arguments);
        // An expected error is compared by name, while a row with nullptr accepts any normal reply
        // whatever its value.
        if (c.Error)
            EXPECT_EQ(reply.errorName(), QLatin1String(c.Error)) << c.Name;
        else
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << c.Name << ": " << reply.errorMessage().toStdString();
    }

    // The map arrives as a packed D-Bus argument, which qdbus_cast unpacks; a plain variant
    // conversion would not do it.
    const QVariantMap all = qdbus_cast<QVariantMap>(
        Client()
            .Send(manager.path(), Properties, QStringLiteral("GetAll"), {own})
            .arguments()
            .value(0));
    // QVariantMap keeps its keys sorted, so the expected names stand in alphabetical order.
    // Comparing the whole list also catches a property that is published by mistake.
    EXPECT_EQ(all.keys(), (QStringList{QStringLiteral("Answer"), QStringLiteral("Online"),
                                       QStringLiteral("UserState")}));

    // Anyone may learn the shape of the object, as a proxy generator needs it.
    BusClient stranger(QStringLiteral("automation-test-stranger"));
    const QDBusMessage shape =
        stranger.Send(manager.path(), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                      QStringLiteral("Introspect"), {});
    const QString xml = shape.arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"%1\">").arg(own)))
        << xml.toStdString();
    EXPECT_TRUE(
        xml.contains(QStringLiteral("<property name=\"Answer\" type=\"s\" access=\"readwrite\"/>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"GetDomainList\">")));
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
    // The last call decides the role: RegServer then RegService ends at 0, and the opposite order
    // ends at 1. Repeating RegServer still counts the invoker once.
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
        // Releasing within the loop brings the count back to zero, so each row starts afresh.
        Client().Release(invoker);
        EXPECT_EQ(FFactory->ServerCount(), 0) << c.Name << ", after release";
    }
}

TEST_F(ClassFactoryTest, TwoToolsCountTwiceUntilBothAreGone)
{
    // The invokers belong to different connections, so the count is shown to add up across
    // clients: 2, then 1 after the first release, then 0.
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
    // A separate process is needed because it has to be killed. Its arguments are the classes to
    // create: two invokers and one user manager, which gives the three objects and the two servers
    // expected below.
    client.start(qEnvironmentVariable("QUILLON_BINARY_DIR") +
                     QStringLiteral("/tests/automation/automation_test_client"),
                 {SvcInvokerId, UserManagerId, SvcInvokerId});
    // The wait also ends if the process exits, so a client that fails at once does not use up the
    // whole timeout. The assertion after it tells the two endings apart.
    ASSERT_TRUE(WaitFor([&] {
        return client.readAllStandardOutput().contains("ready") ||
               client.state() == QProcess::NotRunning;
    })) << "the client never got ready";
    ASSERT_EQ(client.state(), QProcess::Running) << client.readAllStandardError().toStdString();
    EXPECT_EQ(FFactory->ServerCount(), 2);
    EXPECT_EQ(FFactory->ObjectCount(), 3);

    // A killed process cannot release anything itself, so the objects can go only if the host
    // notices that the connection is lost.
    client.kill();
    client.waitForFinished();
    // The loss of the client reaches the host as an event, some time after the process has ended,
    // so the count is waited for and not read at once.
    EXPECT_TRUE(WaitFor([&] { return FFactory->ObjectCount() == 0; }));
    EXPECT_EQ(FFactory->ServerCount(), 0);
    // Three objects went, but the signal reports only the last one.
    EXPECT_EQ(released.count(), 1);
}

TEST_F(ClassFactoryTest, ASecondHostCannotTakeTheName)
{
    const QString name = QStringLiteral("automation-test-second-host");
    {
        // The second factory needs a connection of its own, because the name is owned by a
        // connection and the first one already has it. The inner block destroys the factory before
        // that connection is dropped.
        TClassFactory second(
            *FSession, QDBusConnection::connectToBus(QDBusConnection::SessionBus, name), false);
        EXPECT_THROW(second.Register(), QuillonError);
    }
    QDBusConnection::disconnectFromBus(name);
    // The first one still serves.
    EXPECT_EQ(Client().CallFactory(QStringLiteral("CreateObject"), {SvcInvokerId}).type(),
              QDBusMessage::ReplyMessage);
}

TEST_F(ClassFactoryTest, SystemBusFactoryAdmitsOnlyRootAndTheGroupAndCreatesNothingForOthers)
{
    // The factory of the service mode, served here on the test's bus; the caller's identity
    // comes through the seam, since every client of this test runs as the same user.
    FFactory.reset();
    // The old factory is destroyed first, so that its registration does not stand in the way of
    // this one.
    FFactory = std::make_unique<TClassFactory>(*FSession, QDBusConnection::sessionBus(), true);
    std::optional<uint> callerUid;
    // The lambda holds callerUid by reference, so each row of the loop changes the answer for the
    // calls that follow without installing the check again.
    FFactory->CallerCheck().SetUidOf([&callerUid](const QString &) { return callerUid; });
    ASSERT_NO_THROW(FFactory->Register());

    struct Row
    {
        const char *Caller;
        std::optional<uint> Uid;
        bool Admitted;
    };
    // Root comes last because its objects are kept: the refused rows expect both counts to be
    // zero, which would fail after an admitted one.
    const QList<Row> rows = {
        {"unknown to the bus", std::nullopt, false},
        {"nobody, in no group quillon", 65534u, false},
        {"root", 0u, true},
    };
    for (const Row &row : rows) {
        callerUid = row.Uid;
        for (const QString &progId : {UserManagerId, SvcInvokerId}) {
            const QDBusMessage reply =
                Client().CallFactory(QStringLiteral("CreateObject"), {progId});
            if (row.Admitted) {
                EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << row.Caller;
                continue;
            }
            EXPECT_EQ(reply.errorName(), QLatin1String(TarnwickBus::ErrorAccessDenied))
                << row.Caller;
            EXPECT_EQ(FFactory->ObjectCount(), 0) << row.Caller;
            EXPECT_EQ(FFactory->ServerCount(), 0) << row.Caller;
        }
    }
    // One object of each class, both created by the root row.
    EXPECT_EQ(FFactory->ObjectCount(), 2);
}

TEST(CallerCheckTest, RootIsAlwaysAdmittedAndAnUnknownGroupAdmitsNobodyElse)
{
    // User id 0 is admitted without regard to the group, so a machine where the group does not
    // exist still lets root in. For other ids a missing group means refusal.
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
    // Each member is a piece of introspection XML, with attributes in the order the bus library
    // writes them. Where a fragment runs from a method tag into its arguments, it fixes their
    // order too. Fragments end after the part they check, so a further argument would not be
    // noticed here.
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
        // Introspection is asked from a fresh connection that does not own the object. It is
        // dropped again by name, so the next round can reuse that name.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                            QStringLiteral("introspect"));
        // The object lives on this thread, so the wait has to process events for the answer to be
        // produced.
        QString xml = bus.call(call, QDBus::BlockWithGui).arguments().value(0).toString();
        QDBusConnection::disconnectFromBus(QStringLiteral("introspect"));
        // Removes the line breaks and indentation between tags. A method tag and its first
        // argument then stand side by side, as the fragments above expect them.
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
