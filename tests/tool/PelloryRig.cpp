/*
 * Builds the surroundings for one test: a service with one account, a local port that stands for
 * the network, an application folder and a running Tarnwick on the machine's bus. Start comes
 * first, since the other methods use the machine and process it makes; Stop takes them down and
 * restores the folder variable. Connect and Watch build the tool's side with a recorder in
 * between, while Other is a separate client through which the rig reads and changes Tarnwick's
 * state.
 */
#include "tests/tool/PelloryRig.h"

#include "client/TTarnwickConnection.h"
#include "client/TarnwickDBus.h"
#include "common/profile/TXMLDocument.h"
#include "tests/automation/Waiting.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

QString PelloryRig::OtherConnectionName() const
{
    // The object's address keeps the names of rigs that live at the same time apart. Connecting
    // and disconnecting must use the same name, as Qt finds the connection by it.
    return QStringLiteral("pellory-test-other-%1").arg(quintptr(this));
}

void PelloryRig::Start()
{
    FMachine = std::make_unique<TarnwickMachine>();
    if (!FMachine->BusReady())
        GTEST_SKIP() << "dbus-daemon is not available";
    // The account is added before the service starts, and its key is kept for MakeAccountActive
    // and the tests.
    Key = Service.AddAccount(QString::fromLatin1(Domain), QString::fromLatin1(Email),
                             QStringLiteral("First pet?"), QStringLiteral("Rex"));
    ASSERT_FALSE(Key.isEmpty());
    Service.Start();
    // Without a port argument the system picks a free one, so parallel runs do not collide.
    ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost));
    // Kept because WriteAppFolder puts it into the profile and SetNetwork must listen on the same
    // port again.
    FProbePort = FProbe.serverPort();
    WriteAppFolder();

    // The window finds its picture and AppProfile.xml in its own folder.
    FPreviousAppDir = qgetenv("QUILLON_APP_DIR");
    qputenv("QUILLON_APP_DIR", FMachine->Path(QStringLiteral("app")).toUtf8() + '/');

    FTarnwick = FMachine->Start({});
    QDBusConnection bus = FMachine->Bus();
    // Start returns before Tarnwick has taken its name on the bus, and a call made earlier would
    // find no service.
    ASSERT_TRUE(WaitFor(
        [&] {
            return bus.interface()
                ->isServiceRegistered(QString::fromLatin1(TarnwickDBus::ServiceName))
                .value();
        },
        20000))
        << "Tarnwick did not come up on the bus";
    FAutoRunEntry = std::make_unique<TAutoRunEntry>(RootRunner, FMachineFolder.path());
}

void PelloryRig::Stop()
{
    // The client goes before its connection, and both go while the bus still exists.
    FOther.reset();
    QDBusConnection::disconnectFromBus(OtherConnectionName());
    // The pointer is null when Start skipped early, and the process may already have been ended by
    // a test.
    if (FTarnwick && FTarnwick->state() == QProcess::Running) {
        FTarnwick->terminate();
        // Twenty seconds for an orderly end, then force; the last wait returns at once if the
        // process is already gone.
        if (!FTarnwick->waitForFinished(20000))
            FTarnwick->kill();
        FTarnwick->waitForFinished();
    }
    // The process object is dropped before the machine it was started from.
    FTarnwick.reset();
    FMachine.reset();
    qputenv("QUILLON_APP_DIR", FPreviousAppDir);
}

// Writes the profile, an empty user list and the pictures. It needs the service's host and the
// probe's port, so Start calls it after both are known.
void PelloryRig::WriteAppFolder()
{
    const QString app = FMachine->Path(QStringLiteral("app"));
    QFile profile(QDir(app).filePath(QStringLiteral("AppProfile.xml")));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The first arg fills %1 with the host and the second fills %2 with the port, for example
    // 40123.
    profile.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<Application>\n"
                                 "  <Language>1033</Language>\n"
                                 "  <Version>1.0.0</Version>\n"
                                 "  <Hosts>\n    <Host>%1</Host>\n"
                                 "    <Host>spare.quillon.example</Host>\n  </Hosts>\n"
                                 "  <NetState>\n    <Host>127.0.0.1</Host>\n    <Port>%2</Port>\n"
                                 "    <Interval>1</Interval>\n  </NetState>\n"
                                 "</Application>\n")
                      .arg(Service.Host())
                      .arg(FProbePort)
                      .toUtf8());
    profile.close();
    QFile users(QDir(app).filePath(QStringLiteral("UserProfile.xml")));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n</Users>\n");
    users.close();
    for (const QString &name :
         {QStringLiteral("background.bmp"), QStringLiteral("background@2x.bmp")}) {
        QFile::copy(qEnvironmentVariable("QUILLON_SOURCE_DIR") + QStringLiteral("/assets/") + name,
                    QDir(app).filePath(name));
    }
}

void PelloryRig::KillTarnwick()
{
    // Otherwise the bus would start a new Tarnwick for the window's next call.
    QFile::remove(FMachine->ActivationFile());
    // Ends the process without letting it tidy up, as a crash would; the wait makes sure it is
    // gone on return.
    FTarnwick->kill();
    FTarnwick->waitForFinished();
}

void PelloryRig::StopTarnwick()
{
    // The test's own client would otherwise have the bus start Tarnwick again.
    FOther.reset();
    QDBusConnection::disconnectFromBus(OtherConnectionName());
    // Asks for an orderly end and, unlike KillTarnwick, leaves the activation file in place.
    FTarnwick->terminate();
    ASSERT_TRUE(FTarnwick->waitForFinished(20000)) << "Tarnwick did not stop";
}

void PelloryRig::StartTarnwick()
{
    // The assignment drops the previous process object, so that process should have been stopped
    // or killed before.
    FTarnwick = FMachine->Start({});
    ASSERT_TRUE(WaitFor([&] { return TarnwickOnBus(); }, 20000))
        << "Tarnwick did not come up on the bus";
}

bool PelloryRig::TarnwickOnBus()
{
    // This asks the bus itself whether the name has an owner, which does not start Tarnwick.
    return FMachine->Bus()
        .interface()
        ->isServiceRegistered(QString::fromLatin1(TarnwickDBus::ServiceName))
        .value();
}

QString PelloryRig::UserProfilePath() const
{
    return QDir(FMachine->Path(QStringLiteral("app"))).filePath(QStringLiteral("UserProfile.xml"));
}

void PelloryRig::SetNetwork(bool online)
{
    if (!online) {
        // With the port closed, new connections to it are refused, which is what offline means
        // here.
        FProbe.close();
        return;
    }
    if (!FProbe.isListening()) {
        // The old port is needed, as the profile names it. A probe that is already listening is
        // left alone, because a second listen would fail.
        ASSERT_TRUE(FProbe.listen(QHostAddress::LocalHost, FProbePort));
    }
}

IUserManager &PelloryRig::Other()
{
    // Made on first use, and again after StopTarnwick has dropped it. Its own named connection
    // keeps it apart from the one the window uses.
    if (!FOther)
        FOther = std::make_unique<TUserManagerConn>(
            QDBusConnection::connectToBus(
                FMachine->Environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                OtherConnectionName()),
            PatientTimeouts);
    return *FOther;
}

qint32 PelloryRig::UserState()
{
    return Other().UserState();
}

void PelloryRig::MakeAccountActive()
{
    // The user is changed only once Tarnwick reports the network, for which it gets up to 30
    // seconds.
    ASSERT_TRUE(WaitFor([&] { return Other().Online(); }, 30000))
        << "Tarnwick never saw the network";
    Other().ChangeUser(Key);
}

std::unique_ptr<TToolState> PelloryRig::Connect()
{
    const QDBusConnection bus = FMachine->Bus();
    auto recorder = std::make_unique<RecordingUserManager>(std::make_unique<TUserManagerConn>(bus));
    // Taken before the recorder is moved into the tool state, which owns it from then on; the
    // pointer is good only as long as that state keeps it.
    FRecorder = recorder.get();
    // The function keeps a pointer to the rig and references to its members, so the rig must
    // outlive the tool state.
    auto makeOptions = [this] {
        return std::make_unique<TSvcObj>(TSvcPlatform{Services, *FAutoRunEntry, RootRunner,
                                                      QStringLiteral("/opt/quillon/tarnwick"),
                                                      [this] { return ServiceManagerPresent; }});
    };
    auto svcInvoker = std::make_unique<TSvcInvokerConn>(bus);
    svcInvoker->RegServer();
    return std::make_unique<TToolState>(std::move(svcInvoker), std::move(recorder),
                                        std::move(makeOptions));
}

std::unique_ptr<TTarnwickWatch> PelloryRig::Watch(TToolState &state)
{
    const QDBusConnection bus = FMachine->Bus();
    // Runs each time the watch wants new objects, with its own copy of the bus connection.
    return std::make_unique<TTarnwickWatch>(bus, state, [this, bus] {
        TTarnwickWatch::TObjects objects;
        objects.SvcInvoker =
            std::make_unique<TSvcInvokerConn>(bus, TCallTimeouts{}, TTarnwickStart::AlreadyRunning);
        objects.SvcInvoker->RegServer();
        auto recorder = std::make_unique<RecordingUserManager>(std::make_unique<TUserManagerConn>(
            bus, TCallTimeouts{}, TTarnwickStart::AlreadyRunning));
        // From here on the recorder is the new manager's; a pointer a test fetched earlier still
        // means the previous one.
        FRecorder = recorder.get();
        objects.UserManager = std::move(recorder);
        return objects;
    });
}

// Changes the stored user data behind the window's back: load as text, parse, let the caller edit,
// then save through the rig's own client.
void PelloryRig::EditUserInfo(const std::function<void(const TXMLUserInfoType &)> &edit)
{
    const QString text = Other().LoadUser(false);
    const std::shared_ptr<TXMLDocument> document = TXMLDocument::LoadFromText(text);
    const TXMLUserInfoType info(TXMLNode(document, document->DocumentElement()));
    // The reference is const, yet edits reach the document beneath it, as SetModified below does
    // too; the XML is taken after both.
    edit(info);
    // Tarnwick stores only data marked changed.
    info.SetModified(true);
    Other().SaveUser(info.XML(), false);
}
