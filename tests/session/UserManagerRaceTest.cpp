// The heartbeat worker and a user manager share the session. The manager is called directly,
// not over the bus, and the service runs in this process: a child process started here would
// hide the main thread's locking from ThreadSanitizer.
#include "common/profile/UserProfile.h"
#include "host/automation/TUserManager.h"
#include "tests/session/SessionFixture.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <thread>

// The worker ticks the heartbeat while the main thread does twenty rounds of save and load on the
// same session. Most of the value lies in running this under ThreadSanitizer, but the checks below
// also catch lost saves and a damaged profile file.
TEST_F(SessionTest, HeartbeatsOnAWorkerThreadAndManagerCallsDoNotCollide)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true, .AutoConnect = false, .HeartBeat = 0}});
    Start();
    WaitOnline();
    TUserManager manager(*FSession, QString());
    ASSERT_TRUE(manager.SignIn());

    // Atomic because the main thread writes it while the worker reads it in its loop condition.
    std::atomic<bool> stop = false;
    std::thread worker([&] {
        while (!stop) {
            FSession->HeartbeatTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Destroying a joinable std::thread ends the process, so an exception from a manager call must
    // still stop and join the worker. The guard is declared after the thread and therefore runs
    // before the thread's destructor.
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
        // Every round uses its own address, n0 to n19, so a stale read from the round before
        // cannot pass.
        EXPECT_TRUE(manager.LoadUser(false).contains(email));
    }
    // The join is done by hand here because the checks below need the worker finished. Without the
    // dismissal the guard would join a second time, and that throws.
    joinWorker.dismiss();
    stop = true;
    worker.join();
    // The calls have not been cleared since the start, so a single NotifyOnline does not satisfy
    // this; more than one is required.
    EXPECT_TRUE(WaitFor([this] {
        return FService.Operations().count(QStringLiteral("NotifyOnline")) > 1;
    })) << "the worker sent no heartbeat";
    EXPECT_NO_THROW(LoadUsers(AppPath(QStringLiteral("UserProfile.xml"))));
}

// A heartbeat whose reply never comes keeps its operation running until the transport gives up.
// Meanwhile the manager's local reads and saves answer at once, and a change of the account
// waits for the heartbeat instead of reaching the service beside it.
TEST_F(SessionTest, LocalCallsAnswerWhileAHeartbeatIsStalled)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true, .AutoConnect = false, .HeartBeat = 0}});
    TSessionOptions options;
    // This sets the window for the whole test: local calls get less than 3 s and the sign-out is
    // watched for 1 s more, which together stay below the 5 s stall.
    options.Transport.StallTimeoutSec = 5;
    Start(options);
    WaitOnline();
    TUserManager manager(*FSession, QString());
    ASSERT_TRUE(manager.SignIn());
    // Drops the calls made while going online, so that the wait for NotifyOnline and the exact
    // list at the end see just what follows.
    FService.ClearCalls();
    LoopbackHttpReply stalled;
    stalled.hang = true;
    FService.SetFault(QStringLiteral("NotifyOnline"), stalled);

    std::atomic<bool> heartbeatDone = false;
    std::atomic<bool> signOutDone = false;
    std::thread heartbeat([&] {
        FSession->HeartbeatTick();
        heartbeatDone = true;
    });
    std::thread signOut;
    // Covers the early return of the assertion below, when signOut has not been started and must
    // not be joined.
    auto joinThreads = qScopeGuard([&] {
        heartbeat.join();
        if (signOut.joinable())
            signOut.join();
    });
    // The sign-out may start once the service holds the heartbeat; otherwise it could get there
    // first and nothing would be stalled.
    ASSERT_TRUE(WaitFor([this] { return FService.Operations().contains("NotifyOnline"); }));
    signOut = std::thread([&] {
        // An exception that leaves a thread function ends the process. The flag is set whether or
        // not the sign-out succeeded.
        try {
            FSession->UserSignOut();
        } catch (const std::exception &) {
        }
        signOutDone = true;
    });

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(manager.LoadUser(false).contains(QStringLiteral("home.example")));
    const QString setting = manager.LoadSetting();
    EXPECT_TRUE(setting.contains(QStringLiteral("LocalSetting")));
    manager.SaveSetting(setting);
    manager.SaveUser(QStringLiteral("<UserInfo Modified=\"-1\"><OnlineIP>0</OnlineIP>"
                                    "<OnlinePort>8080</OnlinePort><Domain>home.example</Domain>"
                                    "<Email>stalled@example.net</Email></UserInfo>"),
                     false);
    EXPECT_EQ(manager.UserState(), int(usActive));
    EXPECT_TRUE(manager.Online());
    const qint64 localMs = timer.elapsed();
    EXPECT_LT(localMs, 3000) << "local calls waited for the stalled heartbeat";
    // Without this the time limit above would prove nothing, as a heartbeat that had already ended
    // delays nobody.
    EXPECT_FALSE(heartbeatDone) << "the heartbeat was not stalled through the local calls";
    EXPECT_FALSE(WaitFor([&] { return signOutDone.load(); }, 1000))
        << "the sign-out ran beside the stalled heartbeat";
    EXPECT_FALSE(FService.Operations().contains("LogOut"));

    joinThreads.dismiss();
    heartbeat.join();
    signOut.join();
    // Both threads are joined, so the list is final: the sign-out did go out, but after the
    // heartbeat.
    EXPECT_EQ(FService.Operations(), (QStringList{"NotifyOnline", "LogOut"}));
    EXPECT_TRUE(ReadFile(QStringLiteral("UserProfile.xml")).contains("stalled@example.net"));
}
