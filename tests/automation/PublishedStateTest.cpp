// Readers of the session's state must not wait behind an operation: a heartbeat whose call to
// the service stalls holds the session lock for as long as the transport allows, while a
// configuration tool polls UserState and Online over the bus several times a second. The service
// runs in this process so that the test can hold its reply.
#include "host/automation/TClassFactory.h"
#include "host/automation/TarnwickBus.h"
#include "host/session/TSessionController.h"
#include "tests/automation/BusClient.h"
#include "tests/automation/Waiting.h"
#include "tests/session/ReferenceService.h"
#include "tests/support/TarnwickInstallFolder.h"

#include <QDBusVariant>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr long StallSec = 8;
// Far below the stall: a read that waited for the call could not answer this soon.
constexpr qint64 ReadBoundMs = 2000;

QVariant PropertyOf(const QDBusMessage &reply)
{
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

class PublishedStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FInstall.SetUp());
        FInstall.WriteAppProfile(FService.Host());
        const qint32 sequence =
            FInstall.StoreKey(FService.AddAccount(QStringLiteral("home.example")));
        FInstall.WriteFile(
            QStringLiteral("UserProfile.xml"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Users>\n"
                           "  <User Sequence=\"%1\" Active=\"-1\">\n"
                           "    <UserInfo Modified=\"0\"><OnlineIP>0</OnlineIP>"
                           "<OnlinePort>8080</OnlinePort><Domain>home.example</Domain></UserInfo>\n"
                           "    <LocalSetting><Host>%2</Host><HeartBeat>0</HeartBeat>"
                           "<AutoConnect>-1</AutoConnect></LocalSetting>\n"
                           "  </User>\n</Users>\n")
                .arg(sequence)
                .arg(FService.Host()));
        TSessionOptions options;
        options.Transport.StallTimeoutSec = StallSec;
        FSession = TarnwickInstallFolder::StartSession(std::move(options));
        FFactory = std::make_unique<TClassFactory>(*FSession, QDBusConnection::sessionBus(), false);
        ASSERT_NO_THROW(FFactory->Register());
    }

    void TearDown() override
    {
        FClient.reset();
        FFactory.reset();
        FSession.reset();
        FInstall.TearDown();
    }

    ReferenceService FService;
    TarnwickInstallFolder FInstall;
    std::unique_ptr<TSessionController> FSession;
    std::unique_ptr<TClassFactory> FFactory;
    std::unique_ptr<BusClient> FClient;
};

} // namespace

TEST_F(PublishedStateTest, StateReadsAnswerWhileAHeartbeatCallStalls)
{
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; })) << "never signed in";
    FClient = std::make_unique<BusClient>(QStringLiteral("published-state-client"));
    const QDBusObjectPath manager =
        FClient->Create(QString::fromLatin1(TarnwickBus::UserManagerProgId));

    LoopbackHttpReply stall;
    stall.hang = true;
    FService.SetFault(QStringLiteral("NotifyOnline"), stall);
    const int before = FService.Operations().count(QStringLiteral("NotifyOnline"));
    std::thread heartbeat([this] { FSession->HeartbeatTick(); });
    auto joinHeartbeat = qScopeGuard([&] { heartbeat.join(); });
    // The request has arrived, so the worker is inside the call, holding the session lock.
    ASSERT_TRUE(WaitFor(
        [&] { return FService.Operations().count(QStringLiteral("NotifyOnline")) > before; }));

    for (const char *property : {"UserState", "Online"}) {
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage reply = FClient->Get(manager, QString::fromLatin1(property));
        EXPECT_LT(clock.elapsed(), ReadBoundMs) << property << " waited for the stalled call";
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (QLatin1String(property) == QLatin1String("UserState"))
            EXPECT_EQ(PropertyOf(reply).toInt(), int(TarnwickBus::usActive));
        else
            EXPECT_TRUE(PropertyOf(reply).toBool());
    }
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(FSession->ActiveDomain(), QStringLiteral("home.example"));
    EXPECT_EQ(FSession->ServiceError(), QString());
    EXPECT_LT(clock.elapsed(), ReadBoundMs);

    // Once the transport gives up, its error is published like any other.
    joinHeartbeat.dismiss();
    heartbeat.join();
    EXPECT_FALSE(FSession->ServiceError().isEmpty());
}
