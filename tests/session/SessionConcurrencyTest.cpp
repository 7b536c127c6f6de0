#include "tests/session/SessionFixture.h"

#include "common/QuillonError.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

// The heartbeat worker ticks while the main thread signs in and out, changes the user, reads the
// state and handles the call-state notifications. Neither thread may wait for the other, and
// nothing they share may race.
TEST_F(SessionTest, HeartbeatWorkerAndMainThreadShareTheSession)
{
    QString key;
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"), &key);
    WriteUsers({{.Sequence = sequence, .Active = true, .HeartBeat = 0}});
    Start();
    WaitOnline();
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));

    QObject tray;
    int received = 0;
    bool onMainThread = true;
    QObject::connect(FSession.get(), &TSessionController::callState, &tray, [&](int phase) {
        onMainThread = onMainThread && QThread::currentThread() == tray.thread();
        received += phase == 0 || phase == 1;
    });

    // Stands in for the tray's heartbeat timer, ticking far faster than once a second.
    std::atomic<int> ticks = 0;
    std::atomic<bool> stop = false;
    std::thread worker([&] {
        while (!stop) {
            FSession->HeartbeatTick();
            ++ticks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto joinWorker = qScopeGuard([&] {
        stop = true;
        worker.join();
    });
    {
        for (int round = 0; round < 30; ++round) {
            try {
                FSession->UserSignOut();
            } catch (const QuillonError &) {
                ADD_FAILURE() << "sign-out failed";
            }
            FSession->UserSignIn();
            EXPECT_EQ(FSession->CurrentState(), usActive);
            EXPECT_EQ(FSession->ActiveDomain(), QStringLiteral("home.example"));
            if (round % 10 == 9) {
                // Restarts the session: the worker must never see the old detector or proxy.
                FSession->ChangeUser(key);
                if (!WaitFor([this] { return FSession->CurrentUserId() > 0; })) {
                    ADD_FAILURE() << "the restarted session never signed in";
                    break;
                }
            }
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(WaitFor([&] { return ticks > 30; }));
    }
    joinWorker.dismiss();
    stop = true;
    worker.join();

    EXPECT_EQ(FSession->ServiceError(), QString());
    EXPECT_GT(FService.Operations().count(QStringLiteral("NotifyOnline")), 30)
        << "the worker's heartbeats went out between the main thread's calls";
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(onMainThread);
    EXPECT_GT(received, 0);
}
