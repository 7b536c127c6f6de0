/*
 * Checks the threading and timing of TAsyncTimer by recording its hook calls with thread and time.
 * The hooks run on the timer's worker thread, while the test thread waits on counts and reads
 * copies of the record under a lock. A recorder is declared before its timer, so the timer is
 * destroyed first and no hook meets a dead recorder. Lower time bounds leave some slack for clock
 * rounding and scheduling.
 */
#include "host/net/TAsyncTimer.h"
#include "tests/net/Patience.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plain standard types: Qt's implicitly shared containers handed between threads confuse
// ThreadSanitizer.
struct TCall
{
    std::string hook; // "init", "tick" or "uninit"
    QThread *thread;
    qint64 at; // milliseconds since the recorder started
};

// Records the hooks' calls from the worker thread; read from the test thread.
class TRecorder
{
public:
    TRecorder() { FClock.start(); }

    // The returned hook keeps a pointer to this recorder and to the name, so both must outlive the
    // timer that uses it.
    TAsyncTimer::TNotifyEvent Hook(const char *name)
    {
        return [this, name](TAsyncTimer *) {
            QMutexLocker lock(&FLock);
            FCalls.push_back({name, QThread::currentThread(), FClock.elapsed()});
        };
    }
    // Returns a copy, so callers can walk through it while the worker keeps adding calls.
    std::vector<TCall> Calls() const
    {
        QMutexLocker lock(&FLock);
        return FCalls;
    }
    qsizetype Count(const std::string &hook) const
    {
        const std::vector<TCall> calls = Calls();
        return std::count_if(calls.begin(), calls.end(),
                             [&](const TCall &call) { return call.hook == hook; });
    }
    // Polls while running the test thread's event loop, and returns false once Patience has
    // passed.
    bool WaitFor(const std::string &hook, qsizetype count = 1) const
    {
        return QTest::qWaitFor([&] { return Count(hook) >= count; }, Patience);
    }
    std::vector<qint64> Times(const std::string &hook) const
    {
        std::vector<qint64> times;
        for (const TCall &call : Calls()) {
            if (call.hook == hook)
                times.push_back(call.at);
        }
        return times;
    }
    qint64 Now() const { return FClock.elapsed(); }

private:
    // Mutable so that the const readers can lock it too.
    mutable QMutex FLock;
    QElapsedTimer FClock;
    std::vector<TCall> FCalls;
};

TEST(AsyncTimerTest, HooksAndTicksRunInOrderOnOneWorkerThread)
{
    TRecorder recorder;
    auto timer = std::make_unique<TAsyncTimer>();
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
    timer->SetInterval(50);
    // Assigned after construction, as an owner built from a form description would.
    timer->SetOnTimer(recorder.Hook("tick"));
    timer->SetOnInit(recorder.Hook("init"));
    timer->SetOnUninit(recorder.Hook("uninit"));
    ASSERT_TRUE(recorder.WaitFor("tick", 3));
    // The destructor waits for the worker, so the record is complete and no longer changes from
    // here on.
    timer.reset();

    const std::vector<TCall> calls = recorder.Calls();
    // One init, at least three ticks and one uninit make five.
    ASSERT_GE(calls.size(), 5);
    EXPECT_EQ(calls.front().hook, "init");
    EXPECT_EQ(calls.back().hook, "uninit");
    EXPECT_EQ(recorder.Count("init"), 1);
    EXPECT_EQ(recorder.Count("uninit"), 1);
    for (const TCall &call : calls) {
        EXPECT_EQ(call.thread, calls.front().thread) << call.hook;
        EXPECT_NE(call.thread, QThread::currentThread()) << call.hook;
    }
}

TEST(AsyncTimerTest, NoTicksUntilIntervalEnabledAndHandlerAllowThem)
{
    // Each row stops the ticks in one way and then lifts only that obstacle, so each condition is
    // shown to hold them back by itself.
    const struct
    {
        const char *name;
        std::function<void(TAsyncTimer &, TRecorder &)> hold;
        std::function<void(TAsyncTimer &, TRecorder &)> release;
    } rows[] = {
        {"interval 0", [](TAsyncTimer &timer, TRecorder &) { timer.SetInterval(0); },
         [](TAsyncTimer &timer, TRecorder &) { timer.SetInterval(200); }},
        {"disabled", [](TAsyncTimer &timer, TRecorder &) { timer.SetEnabled(false); },
         [](TAsyncTimer &timer, TRecorder &) { timer.SetEnabled(true); }},
        {"no handler", [](TAsyncTimer &timer, TRecorder &) { timer.SetOnTimer(nullptr); },
         [](TAsyncTimer &timer, TRecorder &recorder) { timer.SetOnTimer(recorder.Hook("tick")); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TRecorder recorder;
        TAsyncTimer timer;
        timer.SetInterval(200);
        timer.SetOnTimer(recorder.Hook("tick"));
        row.hold(timer, recorder);
        // Long enough for two periods of 200 ms, so a tick that was not held back would be
        // counted.
        QTest::qWait(500);
        EXPECT_EQ(recorder.Count("tick"), 0);

        // Taken before the release, so the measured gap cannot come out shorter than the real one.
        const qint64 released = recorder.Now();
        row.release(timer, recorder);
        ASSERT_TRUE(recorder.WaitFor("tick"));
        EXPECT_GE(recorder.Times("tick").front() - released, 150)
            << "the first tick comes one interval after the change";
    }
}

TEST(AsyncTimerTest, ChangingTheIntervalRestartsThePeriod)
{
    TRecorder recorder;
    TAsyncTimer timer;
    timer.SetInterval(400);
    timer.SetOnTimer(recorder.Hook("tick"));
    ASSERT_TRUE(recorder.WaitFor("tick"));
    QTest::qWait(250); // the old period would tick about 150 ms from here
    const qint64 changed = recorder.Now();
    timer.SetInterval(600);
    ASSERT_TRUE(recorder.WaitFor("tick", 2));
    // A tick left over from the old period would come after about 150 ms, and one counted from the
    // previous tick after about 350 ms. Only a full new period of 600 ms reaches this bound.
    EXPECT_GE(recorder.Times("tick").at(1) - changed, 550);
}

TEST(AsyncTimerTest, LongTickIsNotFollowedByABurstOfMissedTicks)
{
    constexpr int TickLength = 300;
    TRecorder recorder;
    TAsyncTimer timer;
    timer.SetInterval(20);
    auto record = recorder.Hook("tick");
    timer.SetOnTimer([record](TAsyncTimer *sender) {
        // Recorded before the sleep, so the gap between two starts includes the whole handler: at
        // least 300 ms, checked with 10 ms of slack.
        record(sender);
        QThread::msleep(TickLength);
    });
    ASSERT_TRUE(recorder.WaitFor("tick", 4));
    const std::vector<qint64> starts = recorder.Times("tick");
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], TickLength - 10) << "tick " << i;
}

TEST(AsyncTimerTest, DestructorWaitsForRunningTickAndUninit)
{
    TRecorder recorder;
    // Written by the worker and read by the test thread, hence atomic.
    std::atomic<bool> inTick = false;
    std::atomic<bool> tickDone = false;
    auto timer = std::make_unique<TAsyncTimer>();
    timer->SetInterval(20);
    timer->SetOnUninit(recorder.Hook("uninit"));
    timer->SetOnTimer([&](TAsyncTimer *sender) {
        inTick = true;
        QThread::msleep(400);
        tickDone = true;
        // Calls back into the timer while the destructor is waiting for this handler, which must
        // not deadlock.
        sender->SetEnabled(false);
    });
    // Destruction starts only once the handler is known to be running, otherwise the test could
    // miss the case it is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inTick.load(); }, Patience));
    timer.reset();
    EXPECT_TRUE(tickDone);
    EXPECT_EQ(recorder.Count("uninit"), 1);
}

TEST(AsyncTimerTest, HandlerMayChangeItsOwnTimer)
{
    TRecorder recorder;
    TAsyncTimer timer;
    timer.SetInterval(30);
    auto record = recorder.Hook("tick");
    timer.SetOnTimer([record](TAsyncTimer *sender) {
        record(sender);
        sender->SetEnabled(false);
    });
    ASSERT_TRUE(recorder.WaitFor("tick"));
    // Ten periods of 30 ms pass here, so a tick that ignored the change would raise the count
    // above one.
    QTest::qWait(300);
    EXPECT_EQ(recorder.Count("tick"), 1);
    EXPECT_FALSE(timer.Enabled());
}

TEST(AsyncTimerTest, DestroyedBeforeTheEventLoopRanStillRunsBothHooksOnce)
{
    TRecorder recorder;
    {
        // Nothing waits inside this scope, and the default interval of 1000 ms leaves no time for
        // a tick. Just the two hooks remain, in order.
        TAsyncTimer timer;
        timer.SetOnInit(recorder.Hook("init"));
        timer.SetOnUninit(recorder.Hook("uninit"));
        timer.SetOnTimer(recorder.Hook("tick"));
    }
    const std::vector<TCall> calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].hook, "init");
    EXPECT_EQ(calls[1].hook, "uninit");
}

} // namespace
