// The heartbeat worker and a user manager share the session. The manager is called directly,
// not over the bus, and the service runs in this process: a child process started here would
// hide the main thread's locking from ThreadSanitizer.
#include "common/profile/UserProfile.h"
#include "host/automation/TUserManager.h"
#include "tests/session/SessionFixture.h"

#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <thread>

TEST_F(SessionTest, HeartbeatsOnAWorkerThreadAndManagerCallsDoNotCollide)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true, .AutoConnect = false, .HeartBeat = 0}});
    Start();
    WaitOnline();
    TUserManager manager(*FSession, QString());
    ASSERT_TRUE(manager.SignIn());

    std::atomic<bool> stop = false;
    std::thread worker([&] {
        while (!stop) {
            FSession->HeartbeatTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto joinWorker = qScopeGuard([&] {
        stop = true;
        worker.join();
    });
    for (int i = 0; i < 20; ++i) {
        const QString email = QStringLiteral("n%1@example.net").arg(i);
        manager.SaveUser(QStringLiteral("<UserInfo Modified=\"-1\"><OnlineIP>0</OnlineIP>"
                                        "<OnlinePort>8080</OnlinePort><Email>%1</Email></UserInfo>")
                             .arg(email),
                         false);
        EXPECT_TRUE(manager.LoadUser(false).contains(email));
    }
    joinWorker.dismiss();
    stop = true;
    worker.join();
    EXPECT_TRUE(WaitFor([this] {
        return FService.Operations().count(QStringLiteral("NotifyOnline")) > 1;
    })) << "the worker sent no heartbeat";
    EXPECT_NO_THROW(LoadUsers(AppPath(QStringLiteral("UserProfile.xml"))));
}
