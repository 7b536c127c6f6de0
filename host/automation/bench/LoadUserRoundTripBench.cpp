// Round trip of IUserManager.LoadUser(false) over the session bus: a client connection on this
// thread, the host's session and class factory on a thread of their own. Run under
// dbus-run-session.
#include "common/Common.h"
#include "host/automation/TClassFactory.h"
#include "host/automation/TarnwickBus.h"
#include "host/session/TSessionController.h"
#include "host/session/TarnwickText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// A file that cannot be opened ends the process, since the host would otherwise run without its
// profile.
void WriteText(const QString &path, const char *text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text);
}

// Nothing listens on the discard port of loopback, so the detector stays offline.
void WriteProfiles(const QTemporaryDir &dir)
{
    WriteText(dir.filePath(QStringLiteral("AppProfile.xml")),
              "<Application><Language>1033</Language><Hosts><Host>127.0.0.1:9</Host></Hosts>"
              "<NetState><Host>127.0.0.1</Host><Port>9</Port><Interval>60</Interval></NetState>"
              "</Application>\n");
    // The UserInfo element is what LoadUser(false) returns, so its length is part of the time
    // measured.
    WriteText(dir.filePath(QStringLiteral("UserProfile.xml")),
              "<Users>\n  <User Sequence=\"1\" Active=\"-1\">\n"
              "    <UserInfo Modified=\"0\"><OnlineIP>0</OnlineIP><OnlinePort>8080</OnlinePort>"
              "<Domain>bench.quillon.test</Domain><Email>bench@quillon.test</Email>"
              "<Question>Q</Question></UserInfo>\n"
              "    <LocalSetting><Host>127.0.0.1:9</Host><HeartBeat>300</HeartBeat>"
              "<AutoConnect>0</AutoConnect></LocalSetting>\n  </User>\n</Users>\n");
}

// Both members are created and destroyed on the host thread. Factory is built on the session, so
// it stands second and goes first.
struct THost
{
    std::unique_ptr<TSessionController> Session;
    std::unique_ptr<TClassFactory> Factory;
};

// Blocks until a reply or a timeout. A failure comes back as an error message, not an exception,
// so callers test type().
QDBusMessage Call(const QDBusConnection &bus, const QString &path, const char *interface,
                  const QString &method, const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(TarnwickBus::ServiceName), path,
                                       QString::fromLatin1(interface), method);
    call.setArguments(arguments);
    return bus.call(call);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    WriteProfiles(dir);
    // The environment is set before the host thread starts, since changing it while another thread
    // reads it is not safe.
    qputenv("QUILLON_APP_DIR", dir.path().toLocal8Bit());
    InstallTarnwickText();

    QThread hostThread;
    hostThread.start();
    QObject hostContext;
    // Work queued to hostContext runs on the thread it lives in, so this move makes the session
    // and factory objects of the host thread.
    hostContext.moveToThread(&hostThread);
    THost host;
    // Blocks until the factory is registered, so the client cannot call too early and the captured
    // locals stay valid meanwhile.
    QMetaObject::invokeMethod(
        &hostContext,
        [&] {
            TSessionOptions options;
            options.DefaultDetectHost.clear();
            host.Session = std::make_unique<TSessionController>(std::move(options));
            host.Session->InitService();
            host.Factory = std::make_unique<TClassFactory>(*host.Session,
                                                           QDBusConnection::sessionBus(), false);
            host.Factory->Register();
        },
        Qt::BlockingQueuedConnection);

    // A separate connection, because QtDBus delivers a call to a service on the same connection
    // locally, without the bus. The object is both created and used through it, as only its owner
    // may reach it.
    const QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-client"));
    const QDBusMessage created =
        Call(client, QString::fromLatin1(TarnwickBus::FactoryPath), TarnwickBus::FactoryInterface,
             QStringLiteral("CreateObject"), {QString::fromLatin1(TarnwickBus::UserManagerProgId)});
    if (created.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "no host on the session bus: %s\n",
                     qPrintable(created.errorMessage()));
        return 1;
    }
    const QString manager = created.arguments().value(0).value<QDBusObjectPath>().path();

    // Only registers the function; RunSpecifiedBenchmarks below runs it. Object creation stays
    // outside the timed loop, and the five repetitions are reported as aggregates only.
    benchmark::RegisterBenchmark("LoadUser(false) round trip",
                                 [&](benchmark::State &state) {
                                     for (auto _ : state) {
                                         const QDBusMessage reply = Call(
                                             client, manager, TarnwickBus::UserManagerInterface,
                                             QStringLiteral("LoadUser"), {false});
                                         // An error reply marks the run as failed, so that its
                                         // time is not taken for a real round trip.
                                         if (reply.type() != QDBusMessage::ReplyMessage)
                                             state.SkipWithError("LoadUser failed");
                                         benchmark::DoNotOptimize(reply);
                                     }
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Must come before quit(): once the event loop has ended, nothing would serve this blocking
    // call. The factory goes first because it was given a reference to the session.
    QMetaObject::invokeMethod(
        &hostContext,
        [&] {
            host.Factory.reset();
            host.Session.reset();
        },
        Qt::BlockingQueuedConnection);
    hostThread.quit();
    hostThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-client"));
    return 0;
}
