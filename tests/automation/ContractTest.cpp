/*
 * Compares three accounts of the bus interface: the XML file in the client folder, what the
 * running objects answer to introspection, and the names in the client's header. Describe turns
 * XML from the file and from the server into the same map of interfaces and members, so the two
 * can be compared as plain strings. SetUp reads the file for both tests, but only the first starts
 * the host, since the second compares constants with the file alone.
 */
#include "client/TarnwickDBus.h"
#include "host/automation/TarnwickBus.h"
#include "tests/automation/AutomationFixture.h"

#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

namespace {

// One interface as introspection describes it: each member by kind and name ("method SignIn",
// "property Answer"), with its arguments or its type and access in one comparable line.
using Members = QMap<QString, QString>;
// Interfaces by name; only Tarnwick's own, not the standard ones the bus library adds.
using Interfaces = QMap<QString, Members>;

const QString TarnwickPrefix = QStringLiteral("com.brevant.Tarnwick.");

// Input and output arguments are kept apart: their order within each list is the signature,
// while where the output stands among the inputs is only how a writer lists them.
Interfaces Describe(const QString &xml, QString *error)
{
    // The XML is read as a stream, so these variables hold the place in it: the current interface,
    // the current member and the arguments gathered so far.
    Interfaces interfaces;
    QXmlStreamReader reader(xml);
    QString interface;
    QString member;
    QStringList in;
    QStringList out;
    // Runs at the end tag of a method or signal, when all arguments are known. An input named
    // remote of type b and an unnamed output of type s give "in(remote:b) out(s)". A method
    // without arguments still gets an entry, "in() out()". The clearing keeps arguments from
    // leaking into the next member.
    const auto finish = [&] {
        if (!member.isEmpty() && member.startsWith(QLatin1String("method ")))
            interfaces[interface][member] =
                QStringLiteral("in(%1) out(%2)")
                    .arg(in.join(QLatin1String(", ")), out.join(QLatin1String(", ")));
        member.clear();
        in.clear();
        out.clear();
    };
    while (!reader.atEnd()) {
        reader.readNext();
        const auto attribute = [&](const char *name) {
            return reader.attributes().value(QLatin1String(name)).toString();
        };
        if (reader.isStartElement()) {
            const auto element = reader.name();
            if (element == QLatin1String("interface")) {
                interface = attribute("name");
            } else if (!interface.startsWith(TarnwickPrefix)) {
                // Passes over the contents of foreign interfaces and whatever stands outside an
                // interface. No member is set there, so the end tags that follow record nothing.
                continue;
            } else if (element == QLatin1String("method") || element == QLatin1String("signal")) {
                member = element.toString() + u' ' + attribute("name");
            } else if (element == QLatin1String("arg") && !member.isEmpty()) {
                // Arguments of a method are inputs unless marked; a signal's are all outputs.
                const bool isSignal = member.startsWith(QLatin1String("signal "));
                // Introspection lets a method leave out the direction of an input, so a missing
                // one is written as "in" and both spellings compare equal.
                const QString direction =
                    isSignal ? QStringLiteral("out")
                             : (attribute("direction").isEmpty() ? QStringLiteral("in")
                                                                 : attribute("direction"));
                const QString name = attribute("name");
                // Argument names are part of the comparison: renaming an argument changes the line
                // even if the signature stays the same.
                const QString typed =
                    name.isEmpty() ? attribute("type") : name + u':' + attribute("type");
                (direction == QLatin1String("out") ? out : in).append(typed);
                // A signal's entry is written again with each argument, so after the last one it
                // holds the full list.
                if (isSignal)
                    interfaces[interface][member] = out.join(QLatin1String(", "));
            } else if (element == QLatin1String("property")) {
                // Type and access form one line, such as "i read", so a change in either shows up
                // as a difference.
                interfaces[interface][QStringLiteral("property ") + attribute("name")] =
                    attribute("type") + u' ' + attribute("access");
            }
        } else if (reader.isEndElement()) {
            const auto element = reader.name();
            if (element == QLatin1String("method") || element == QLatin1String("signal"))
                finish();
            else if (element == QLatin1String("interface"))
                interface.clear();
        }
    }
    // The error is written only on failure, so the caller has to pass in an empty string. What was
    // read before the error is still returned.
    if (reader.hasError())
        *error = reader.errorString();
    return interfaces;
}

QString ReadInterfaceFile(QString *error)
{
    // The source folder comes from the environment, so the test must be run with
    // QUILLON_SOURCE_DIR set.
    QFile file(qEnvironmentVariable("QUILLON_SOURCE_DIR") +
               QStringLiteral("/client/com.brevant.Tarnwick.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

class ContractTest : public AutomationTest
{
protected:
    void SetUp() override
    {
        AutomationTest::SetUp();
        QString error;
        // The file is read before Describe runs, because its text is an argument of that call.
        FFile = Describe(ReadInterfaceFile(&error), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // What the server says about the object at path.
    Interfaces Served(const QString &path)
    {
        const QDBusMessage reply =
            Client().Send(path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                          QStringLiteral("Introspect"), {});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << path.toStdString() << ": " << reply.errorMessage().toStdString();
        QString error;
        // The server's answer goes through the same parser as the file, so differences in layout
        // or in the order of members do not count.
        const Interfaces served = Describe(reply.arguments().value(0).toString(), &error);
        EXPECT_TRUE(error.isEmpty()) << path.toStdString() << ": " << error.toStdString();
        return served;
    }

    Interfaces FFile;
};

// Every Tarnwick object serves exactly its class's interface, member for member as the file
// describes it: names, argument names, types and directions, property types and access.
TEST_F(ContractTest, ServerObjectsAnswerIntrospectionAsTheInterfaceFileDescribesThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // The loop below visits three fixed objects. This check keeps a fourth interface in the file
    // from going uncompared.
    ASSERT_EQ(FFile.size(), 3) << "the file describes the class factory and two classes";

    // The factory is reached at its fixed path, while the two classes have to be created first to
    // have a path at all.
    const struct
    {
        QString Path;
        QString Interface;
    } objects[] = {
        {QString::fromLatin1(TarnwickBus::FactoryPath),
         QString::fromLatin1(TarnwickBus::FactoryInterface)},
        {Client().Create(QString::fromLatin1(TarnwickBus::UserManagerProgId)).path(),
         QString::fromLatin1(TarnwickBus::UserManagerInterface)},
        {Client().Create(QString::fromLatin1(TarnwickBus::SvcInvokerProgId)).path(),
         QString::fromLatin1(TarnwickBus::SvcInvokerInterface)},
    };
    for (const auto &object : objects) {
        SCOPED_TRACE(object.Path.toStdString());
        const Interfaces served = Served(object.Path);
        // With a single interface the joined keys are just its name; a second Tarnwick interface
        // on the object would lengthen the string and fail the test.
        EXPECT_EQ(served.keys().join(u' ').toStdString(), object.Interface.toStdString());
        // Has to stop the test before the lookup below, since operator[] on this map would insert
        // an empty interface for an unknown name.
        ASSERT_TRUE(FFile.contains(object.Interface)) << object.Interface.toStdString();
        const Members &expected = FFile[object.Interface];
        const Members actual = served.value(object.Interface);
        // The first loop finds members that are missing or differ, with "<missing>" standing in
        // for an absent one. The second finds members that only the server has, which the first
        // cannot see.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(actual.value(it.key(), QStringLiteral("<missing>")).toStdString(),
                      it.value().toStdString())
                << it.key().toStdString();
        for (auto it = actual.cbegin(); it != actual.cend(); ++it)
            EXPECT_TRUE(expected.contains(it.key()))
                << it.key().toStdString() << " is served but not in the file";
    }
}

// The clients' names come from one header; each must name a member of the file.
TEST_F(ContractTest, EveryNameTheClientsUseIsInTheInterfaceFile)
{
    namespace UM = TarnwickDBus::UserManager;
    namespace SI = TarnwickDBus::SvcInvoker;
    namespace CF = TarnwickDBus::ClassFactory;
    // Kind is part of the lookup key, so a name listed as a method does not match a property of
    // the same name.
    const struct
    {
        const char *Interface;
        const char *Kind;
        const char *Name;
    } names[] = {
        {TarnwickDBus::FactoryInterface, "method", CF::CreateObject},
        {TarnwickDBus::FactoryInterface, "method", CF::Release},
        {TarnwickDBus::UserManagerInterface, "method", UM::ChangeUser},
        {TarnwickDBus::UserManagerInterface, "method", UM::ResendKey},
        {TarnwickDBus::UserManagerInterface, "method", UM::LoadUser},
        {TarnwickDBus::UserManagerInterface, "method", UM::SaveUser},
        {TarnwickDBus::UserManagerInterface, "method", UM::LoadSetting},
        {TarnwickDBus::UserManagerInterface, "method", UM::SaveSetting},
        {TarnwickDBus::UserManagerInterface, "method", UM::RebuildKey},
        {TarnwickDBus::UserManagerInterface, "method", UM::ResendAnswer},
        {TarnwickDBus::UserManagerInterface, "method", UM::GetDomainList},
        {TarnwickDBus::UserManagerInterface, "method", UM::CheckExist},
        {TarnwickDBus::UserManagerInterface, "method", UM::NewUser},
        {TarnwickDBus::UserManagerInterface, "method", UM::GetSeqByDomain},
        {TarnwickDBus::UserManagerInterface, "method", UM::SignIn},
        {TarnwickDBus::UserManagerInterface, "method", UM::SignOut},
        {TarnwickDBus::UserManagerInterface, "property", UM::UserStateProperty},
        {TarnwickDBus::UserManagerInterface, "property", UM::AnswerProperty},
        {TarnwickDBus::UserManagerInterface, "property", UM::OnlineProperty},
        {TarnwickDBus::SvcInvokerInterface, "method", SI::RegService},
        {TarnwickDBus::SvcInvokerInterface, "method", SI::RegServer},
    };
    qsizetype members = 0;
    for (const auto &name : names) {
        // Builds the same key that Describe stores, for example "method SignIn" or "property
        // Answer".
        const QString key = QLatin1String(name.Kind) + u' ' + QLatin1String(name.Name);
        EXPECT_TRUE(FFile.value(QLatin1String(name.Interface)).contains(key))
            << name.Interface << ": " << key.toStdString();
    }
    // The loop above proves that each listed name is in the file. Equal totals then prove the
    // reverse, as long as the table has no duplicates: 21 rows must meet 21 members. A member
    // added to the file therefore needs a row here and a name in the client's header.
    for (const Members &interface : FFile)
        members += interface.size();
    EXPECT_EQ(members, qsizetype(std::size(names))) << "a member of the file has no client name";
    // The client's object names and state values are the server's.
    EXPECT_STREQ(TarnwickDBus::ServiceName, TarnwickBus::ServiceName);
    EXPECT_STREQ(TarnwickDBus::FactoryPath, TarnwickBus::FactoryPath);
    EXPECT_STREQ(TarnwickDBus::UserManagerProgId, TarnwickBus::UserManagerProgId);
    EXPECT_STREQ(TarnwickDBus::SvcInvokerProgId, TarnwickBus::SvcInvokerProgId);
    // The states are separate enumerations on the two sides, so they are compared as numbers, the
    // form in which they cross the bus.
    EXPECT_EQ(int(TarnwickDBus::usNoUser), int(TarnwickBus::usNoUser));
    EXPECT_EQ(int(TarnwickDBus::usActive), int(TarnwickBus::usActive));
    EXPECT_EQ(int(TarnwickDBus::usInactive), int(TarnwickBus::usInactive));
}

} // namespace
