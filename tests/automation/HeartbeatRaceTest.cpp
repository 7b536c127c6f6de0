// The heartbeat worker and the user manager share the session; the race checker watches this
// program, so it calls the object directly rather than through the bus.
#include "AutomationFixture.h"
#include "TUserManager.h"
#include "UserProfile.h"
#include "Waiting.h"

#include <QThread>
#include <atomic>

namespace {

class HeartbeatRaceTest : public AutomationTest
{
};

// One thread sends heartbeats without pause while this one saves and loads the user, so both keep
// entering the same session.
TEST_F(HeartbeatRaceTest, HeartbeatsOnAWorkerThreadAndManagerCallsDoNotCollide)
{
    const qint32 sequence = AddAccount(QStringLiteral("home.quillon.test"));
    WriteUsers({StoredUser{sequence}});
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_NO_FATAL_FAILURE(WaitOnline());
    TUserManager manager(*FSession, QString());
    ASSERT_TRUE(manager.SignIn());
    manager.SaveSetting(QStringLiteral("<LocalSetting><Host>%1</Host><HeartBeat>0</HeartBeat>"
                                       "<AutoConnect>0</AutoConnect></LocalSetting>")
                            .arg(FService.Host()));

    // Atomic because both threads use it; a plain flag would be a race of the test's own. It is
    // declared before the worker, which holds a reference to it.
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        while (!stop) {
            FSession->HeartbeatTick();
            QThread::msleep(1);
        }
    }));
    worker->start();
    // The address differs in each round, n0@ to n19@, so a load that returns an earlier round's
    // record is noticed.
    for (int i = 0; i < 20; ++i) {
        const QString email = QStringLiteral("n%1@quillon.test").arg(i);
        manager.SaveUser(QStringLiteral("<UserInfo Modified=\"-1\"><OnlineIP>0</OnlineIP>"
                                        "<OnlinePort>8080</OnlinePort><Email>%1</Email></UserInfo>")
                             .arg(email),
                         false);
        EXPECT_TRUE(manager.LoadUser(false).contains(email));
    }
    // The worker uses locals of this test and the session, so it must have ended before they go.
    stop = true;
    worker->wait();
    EXPECT_TRUE(WaitFor([this] {
        return FService.Operations().count(QStringLiteral("NotifyOnline")) > 1;
    })) << "the worker sent no heartbeat";
    // The profile was rewritten in every round; it must still parse as a whole.
    EXPECT_NO_THROW(LoadUsers(AppPath(QStringLiteral("UserProfile.xml"))));
}

} // namespace
