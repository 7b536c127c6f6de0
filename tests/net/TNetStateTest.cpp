/*
 * Checks the periodic detector through the signals it emits, using real timers and loopback
 * sockets. Writing the port, host or period leads to a probe soon afterwards, each verdict gives a
 * heartbeat, and a change of verdict also gives an online or offline event. TEventLog stamps these
 * events in order of arrival, and the tests tell a restarted period from an undisturbed one by
 * comparing the stamps. The time limits therefore depend on the periods chosen in each test and
 * have to be changed together with them.
 */
#include "host/net/TNetState.h"
#include "host/net/THostInfoResolver.h"
#include "tests/net/LoopbackTargets.h"
#include "tests/net/Patience.h"
#include "tests/net/QtPrinters.h"
#include "tests/net/TestResolvers.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct TEvent
{
    QString kind; // "heartbeat", "online" or "offline"
    qint64 at;    // milliseconds since the recorder started
};

// Collects the detector's events in order, with the time each arrived.
class TEventLog
{
public:
    explicit TEventLog(TNetState &detector)
    {
        FClock.start();
        QObject::connect(&detector, &TNetState::OnHeartbeat, [this] { Add("heartbeat"); });
        QObject::connect(&detector, &TNetState::OnOnline, [this] { Add("online"); });
        QObject::connect(&detector, &TNetState::OnOffline, [this] { Add("offline"); });
    }

    qsizetype Count(const QString &kind) const
    {
        return std::count_if(FEvents.begin(), FEvents.end(),
                             [&](const TEvent &event) { return event.kind == kind; });
    }
    // Counts from the creation of the log, not from this call: to wait for one more event, pass
    // the current count plus 1. Returns false when Patience runs out.
    bool WaitFor(const QString &kind, qsizetype count = 1) const
    {
        return QTest::qWaitFor([&] { return Count(kind) >= count; }, Patience);
    }
    // Time of the first event of that kind after the given moment, or -1.
    qint64 FirstAfter(const QString &kind, qint64 moment) const
    {
        for (const TEvent &event : FEvents) {
            // Strictly later, so an event stamped in the same millisecond as the given moment
            // counts as earlier. The events are in time order, which makes the first match the
            // earliest.
            if (event.kind == kind && event.at > moment)
                return event.at;
        }
        return -1;
    }
    qint64 Now() const { return FClock.elapsed(); }
    const QList<TEvent> &Events() const { return FEvents; }

private:
    void Add(const char *kind) { FEvents.append({QString::fromLatin1(kind), FClock.elapsed()}); }

    QElapsedTimer FClock;
    QList<TEvent> FEvents;
};

// A detector with no default host, so nothing is probed until a test says where; names resolve
// from a small table, and every lookup is logged.
class NetStateTest : public ::testing::Test
{
protected:
    NetStateTest()
    {
        auto table = std::make_unique<TTableResolver>(QHash<QString, quint32>{
            {QStringLiteral("alpha.test"), LoopbackAddress()},
            {QStringLiteral("beta.test"), LoopbackAddress()},
        });
        FDetector = std::make_unique<TNetState>(
            nullptr, QString(), std::make_unique<TCountingResolver>(std::move(table), FLookups));
        FLog = std::make_unique<TEventLog>(*FDetector);
    }

    // Sets the host last: with no host nothing is probed, so the first probe already has the right
    // port and period. A failed assertion here leaves only this helper, and the calling test goes
    // on.
    void GoOnline(quint32 interval = 200)
    {
        FDetector->SetDetectInterval(interval);
        FDetector->SetDetectPort(FUp.Port());
        FDetector->SetDetectHost(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(FLog->WaitFor("online"));
    }

    TAcceptingTarget FUp;
    std::shared_ptr<QStringList> FLookups = std::make_shared<QStringList>();
    std::unique_ptr<TNetState> FDetector;
    std::unique_ptr<TEventLog> FLog;
};

TEST_F(NetStateTest, StartsOfflineWithDefaults)
{
    EXPECT_FALSE(FDetector->Online());
    EXPECT_TRUE(FDetector->Acitve());
    EXPECT_EQ(FDetector->DetectInterval(), 10000u);
    EXPECT_EQ(FDetector->DetectPort(), 80u);
    EXPECT_EQ(FDetector->LocalAddr(), 0u);
    // Never given an event loop, so its first probe of the public default never starts.
    const TNetState defaults;
    EXPECT_EQ(defaults.DetectHost(), TNetState::DefaultDetectHost);
}

TEST_F(NetStateTest, OnlineFiresOnceAndHeartbeatOnEveryVerdict)
{
    GoOnline();
    // Four verdicts with the same result: four heartbeats, but only the first of them changes the
    // state and fires online.
    ASSERT_TRUE(FLog->WaitFor("heartbeat", 4));
    EXPECT_EQ(FLog->Count("online"), 1);
    EXPECT_EQ(FLog->Count("offline"), 0);
    // For one verdict the heartbeat is emitted before the online event.
    EXPECT_EQ(FLog->Events().first().kind, QStringLiteral("heartbeat"));
    EXPECT_TRUE(FDetector->Online());
    EXPECT_EQ(FDetector->LocalAddr(), PackedLoopback);
}

TEST_F(NetStateTest, HostGivenByNameIsLookedUpBySystemResolver)
{
    // A detector of its own, because the one in the fixture resolves names from the table and
    // would not find localhost.
    TNetState detector(nullptr, QString(), std::make_unique<THostInfoResolver>());
    TEventLog log(detector);
    detector.SetDetectPort(FUp.Port());
    detector.SetDetectHost(QStringLiteral("localhost"));
    ASSERT_TRUE(log.WaitFor("online"));
    EXPECT_EQ(detector.LocalAddr(), PackedLoopback);
}

// From online, each way of failing gives one OnOffline and then only heartbeats.
enum class TFailure
{
    Refused,
    PendingAtNextPeriod,
    LookupFailed,
};

class NetStateOfflineTest : public NetStateTest, public ::testing::WithParamInterface<TFailure>
{
protected:
    TRefusingTarget FRefusing;
    TFullBacklogTarget FFull;
};

TEST_P(NetStateOfflineTest, OfflineFiresOnce)
{
    // From here each case changes one setting. The period has to pass once more before a pending
    // connect is judged, so 400 ms also bounds how soon that case can go offline.
    GoOnline(400);
    quint32 localAddr = 0;
    switch (GetParam()) {
    case TFailure::Refused:
        FDetector->SetDetectPort(FRefusing.Port());
        break;
    case TFailure::PendingAtNextPeriod:
        // This connect gets no answer at all; the offline verdict comes when the next period
        // starts and finds the probe unfinished.
        FDetector->SetDetectPort(FFull.Port());
        break;
    case TFailure::LookupFailed:
        FDetector->SetDetectHost(QStringLiteral("unknown.test"));
        // The address of the last connection stays as it was.
        localAddr = PackedLoopback;
        break;
    }
    ASSERT_TRUE(FLog->WaitFor("offline"));
    const qsizetype heartbeats = FLog->Count("heartbeat");
    // Two further heartbeats mean two further failed verdicts, and neither may fire offline again.
    ASSERT_TRUE(FLog->WaitFor("heartbeat", heartbeats + 2));
    EXPECT_EQ(FLog->Count("offline"), 1);
    EXPECT_EQ(FLog->Count("online"), 1);
    EXPECT_FALSE(FDetector->Online());
    EXPECT_EQ(FDetector->LocalAddr(), localAddr);
}

// Gives each case a readable suffix in its test name. Google Test accepts only letters, digits and
// underscores there, and the names must differ.
std::string FailureName(const ::testing::TestParamInfo<TFailure> &info)
{
    switch (info.param) {
    case TFailure::Refused:
        return "Refused";
    case TFailure::PendingAtNextPeriod:
        return "PendingAtNextPeriod";
    case TFailure::LookupFailed:
        return "LookupFailed";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Failures, NetStateOfflineTest,
                         ::testing::Values(TFailure::Refused, TFailure::PendingAtNextPeriod,
                                           TFailure::LookupFailed),
                         FailureName);

TEST_F(NetStateTest, SameNameKeepsAddressButProbesSoonAnotherNameIsLookedUp)
{
    // The period is far longer than the 2500 ms limit below. A write about 250 ms after a verdict
    // would otherwise wait some 4.7 s for the next heartbeat, so an earlier one must have been
    // caused by the write.
    FDetector->SetDetectInterval(5000);
    FDetector->SetDetectPort(FUp.Port());
    FDetector->SetDetectHost(QStringLiteral("alpha.test"));
    ASSERT_TRUE(FLog->WaitFor("online"));
    QTest::qWait(200);

    const struct
    {
        const char *host;
        QStringList lookups;
    } rows[] = {
        {"alpha.test", {"alpha.test"}},
        {"beta.test", {"alpha.test", "beta.test"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.host);
        // Keeps the write apart from the heartbeat that ended the previous row, which FirstAfter
        // must not pick up.
        QTest::qWait(50);
        const qint64 written = FLog->Now();
        FDetector->SetDetectHost(QString::fromLatin1(row.host));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return FLog->FirstAfter("heartbeat", written) >= 0; }, Patience));
        EXPECT_LT(FLog->FirstAfter("heartbeat", written) - written, 2500)
            << "the next probe follows the write, not the 5 s period";
        // The log grows over both rows: writing alpha.test again adds nothing, and beta.test adds
        // one entry.
        EXPECT_EQ(*FLookups, row.lookups);
        EXPECT_TRUE(FDetector->Online());
    }
}

TEST_F(NetStateTest, WritingThePeriodRestartsOnlyWhenItChanges)
{
    const struct
    {
        const char *name;
        quint32 interval;
        bool restarts;
    } rows[] = {
        {"same period", 2000, false},
        {"new period", 3000, true},
    };
    GoOnline(2000);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The last event belongs to the latest verdict, so this is about when the current period
        // began to count.
        const qint64 tick = FLog->Events().last().at;
        QTest::qWait(500);
        const qint64 written = FLog->Now();
        FDetector->SetDetectInterval(row.interval);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return FLog->FirstAfter("heartbeat", written) >= 0; }, Patience));
        const qint64 next = FLog->FirstAfter("heartbeat", written);
        // The write comes about 500 ms into a 2000 ms period. With the same period the next
        // heartbeat is due near 2000 ms after the tick, while a restart would bring it near 600,
        // so 1800 separates them. With a new period it is due about 100 ms after the write, while
        // an undisturbed count would need about 1500, so 1200 separates those.
        if (row.restarts)
            EXPECT_LT(next - written, 1200) << "a changed period probes about 100 ms later";
        else
            EXPECT_GE(next - tick, 1800) << "an unchanged period keeps its count";
    }
}

TEST_F(NetStateTest, InactiveDropsTheVerdictSilentlyAndStopsProbing)
{
    GoOnline();
    FDetector->SetAcitve(false);
    EXPECT_FALSE(FDetector->Acitve());
    // The state drops to offline inside the call, and the count of offline events at the end shows
    // that no signal tells of it.
    EXPECT_FALSE(FDetector->Online());
    QTest::qWait(300); // a probe already under way may still report
    const qsizetype events = FLog->Events().size();
    // More than three periods of 200 ms, enough for several heartbeats if probing had gone on.
    QTest::qWait(700);
    EXPECT_EQ(FLog->Events().size(), events) << "no probes while inactive";
    EXPECT_EQ(FLog->Count("offline"), 0);

    const qint64 resumed = FLog->Now();
    FDetector->SetAcitve(true);
    // Since the earlier verdict was dropped, the first success after resuming counts as a change
    // and fires online a second time.
    ASSERT_TRUE(FLog->WaitFor("online", 2));
    EXPECT_LT(FLog->FirstAfter("online", resumed) - resumed, 1000);
}

// A period of 0 would otherwise probe on every pass of the event loop.
TEST_F(NetStateTest, ZeroPeriodProbesOnceAfterTheWriteOnly)
{
    FDetector->SetDetectPort(FUp.Port());
    FDetector->SetDetectHost(QStringLiteral("127.0.0.1"));
    // Three writes without an event loop turn between them, and a single heartbeat is expected
    // from them after half a second.
    FDetector->SetDetectInterval(0);
    ASSERT_TRUE(FLog->WaitFor("online"));
    QTest::qWait(500);
    EXPECT_EQ(FLog->Count("heartbeat"), 1);
}

class TCountingNetState : public TNetState
{
public:
    using TNetState::TNetState;
    QList<bool> Results;

protected:
    // Called for each verdict, also when it equals the last one, despite the name. It records
    // first and then passes the result on, so the base class still does its own part.
    void StateChanged(bool online) override
    {
        Results.append(online);
        TNetState::StateChanged(online);
    }
};

TEST_F(NetStateTest, SubclassSeesEveryResult)
{
    // No resolver is given; the dotted address used here needs no lookup.
    TCountingNetState detector(nullptr, QString(), nullptr);
    TEventLog log(detector);
    detector.SetDetectInterval(200);
    detector.SetDetectPort(FUp.Port());
    detector.SetDetectHost(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(log.WaitFor("heartbeat", 2));
    // Two results but one online event: the hook sees repeats that the signal leaves out.
    EXPECT_GE(detector.Results.size(), 2);
    EXPECT_EQ(log.Count("online"), 1);
}

} // namespace
