/*
 * Runs a single connection attempt object against loopback sockets and checks the verdicts it
 * reports. A test sets host and port, calls StartProbe and then spins the Qt event loop, because
 * verdicts for lookups and connects arrive from there through OnResult into FVerdicts. Names go
 * through a counting resolver, so FLookups tells which probes needed a lookup and which reused an
 * address. Where the point is that nothing more arrives, the test lets the loop run for a fixed
 * time before it compares the whole list.
 */
#include "host/net/TInetAttempt.h"
#include "tests/net/LoopbackTargets.h"
#include "tests/net/Patience.h"
#include "tests/net/QtPrinters.h"
#include "tests/net/TestResolvers.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An attempt whose verdicts are collected; names resolve from a small table only.
class InetAttemptTest : public ::testing::Test
{
protected:
    InetAttemptTest()
    {
        auto table = std::make_unique<TTableResolver>(QHash<QString, quint32>{
            {QStringLiteral("alpha.test"), LoopbackAddress()},
            // Nothing listens on 127.0.0.2 at the targets' ports.
            {QStringLiteral("elsewhere.test"), LoopbackAddress(2)},
        });
        // The counting resolver moves into the attempt, but its log is shared with the fixture, so
        // a test can read the names after giving the resolver away.
        FAttempt = std::make_unique<TInetAttempt>(
            nullptr, std::make_unique<TCountingResolver>(std::move(table), FLookups));
        FAttempt->OnResult = [this](bool online) { FVerdicts.append(online); };
    }

    // Spins the event loop until the total since the test began reaches count, so a second probe
    // waits for 2, not for 1 more. Returns false once Patience has run out. A surplus verdict also
    // satisfies it, which is why the tests compare the full list afterwards.
    bool WaitForVerdicts(qsizetype count)
    {
        return QTest::qWaitFor([&] { return FVerdicts.size() >= count; }, Patience);
    }

    std::shared_ptr<QStringList> FLookups = std::make_shared<QStringList>();
    std::unique_ptr<TInetAttempt> FAttempt;
    QList<bool> FVerdicts;
};

TEST_F(InetAttemptTest, ListenerMeansOnlineWithPackedLocalAddress)
{
    TAcceptingTarget target;
    FAttempt->SetHost(QStringLiteral("127.0.0.1"));
    FAttempt->SetPort(target.Port());
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(1));
    EXPECT_EQ(FVerdicts, QList<bool>{true});
    EXPECT_EQ(FAttempt->LocalAddr(), PackedLoopback);
    EXPECT_FALSE(FAttempt->Probing());
    EXPECT_TRUE(FLookups->isEmpty()) << "a dotted address needs no lookup";
}

TEST_F(InetAttemptTest, RefusedConnectionIsOfflineAndClearsLocalAddress)
{
    // The listener comes first so that the local address is set by a real connection; the zero at
    // the end then shows that it was cleared, not that it was never filled.
    TAcceptingTarget up;
    TRefusingTarget down;
    FAttempt->SetHost(QStringLiteral("127.0.0.1"));
    FAttempt->SetPort(up.Port());
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(1));

    FAttempt->SetPort(down.Port());
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(2));
    // The wait above returns at the second verdict. This extra time lets a late one from a retry
    // arrive and spoil the comparison.
    QTest::qWait(100);
    EXPECT_EQ(FVerdicts, (QList<bool>{true, false})) << "one verdict per probe, retries included";
    EXPECT_EQ(FAttempt->LocalAddr(), 0u);
    EXPECT_FALSE(FAttempt->Probing());
}

TEST_F(InetAttemptTest, ErrorOfAConnectCallThatFailedAtOnceDoesNotEndTheRetry)
{
    // A connect that fails at once: the broadcast address has no route for a stream socket.
    const QHostAddress unreachable(QStringLiteral("255.255.255.255"));
    // No proxy lookup: the system's proxy library runs threads of its own.
    QTcpSocket check;
    check.setProxy(QNetworkProxy::NoProxy);
    // Tries the same connect on a plain socket first. The state is read with no event loop turn in
    // between, so being unconnected with a network error means the failure came inside the call.
    // Where that does not happen, the case cannot be set up and the test is skipped.
    check.connectToHost(unreachable, 80);
    if (check.state() != QAbstractSocket::UnconnectedState ||
        check.error() != QAbstractSocket::NetworkError)
        GTEST_SKIP() << "a connect to the broadcast address does not fail at once here";

    TAcceptingTarget target;
    FAttempt->SetHost(QStringLiteral("127.0.0.1"));
    FAttempt->SetPort(target.Port());
    FAttempt->SetConnectProc(
        [&](QTcpSocket &socket, const QHostAddress &address, quint16 port, int call) {
            socket.setProxy(QNetworkProxy::NoProxy);
            // The call number starts at 0, so the first connect fails at once and later ones reach
            // the listener. A true verdict can therefore come only from a retry, and an error left
            // over from call 0 must not turn it into false.
            socket.connectToHost(call == 0 ? unreachable : address, port);
        });
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(1));
    QTest::qWait(100);
    EXPECT_EQ(FVerdicts, QList<bool>{true});
}

TEST_F(InetAttemptTest, ProbeStillPendingAtNextStartIsOffline)
{
    TAcceptingTarget up;
    TFullBacklogTarget full;
    FAttempt->SetHost(QStringLiteral("127.0.0.1"));
    FAttempt->SetPort(up.Port());
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(1));

    FAttempt->SetPort(full.Port());
    FAttempt->StartProbe();
    // A full backlog neither accepts nor refuses, so after 300 ms the list still holds just the
    // first verdict and the probe is still under way.
    QTest::qWait(300);
    ASSERT_EQ(FVerdicts.size(), 1) << "the connect to a full backlog must stay pending";
    EXPECT_TRUE(FAttempt->Probing());

    // Starting again settles the pending probe inside the call: the false verdict is expected on
    // the next line without any turn of the event loop.
    FAttempt->StartProbe();
    EXPECT_EQ(FVerdicts, (QList<bool>{true, false}));
    EXPECT_EQ(FAttempt->LocalAddr(), 0u);
    EXPECT_TRUE(FAttempt->Probing()) << "a new probe follows the offline verdict";
}

TEST_F(InetAttemptTest, NoProbeWithoutHostOrPort)
{
    TAcceptingTarget target;
    const struct
    {
        const char *name;
        QString host;
        quint32 port;
    } rows[] = {
        {"empty host", QString(), target.Port()},
        {"port 0", QStringLiteral("127.0.0.1"), 0},
        {"port whose low 16 bits are 0", QStringLiteral("127.0.0.1"), 0x10000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FAttempt->SetHost(row.host);
        FAttempt->SetPort(row.port);
        FAttempt->StartProbe();
        EXPECT_FALSE(FAttempt->Probing());
        // The rows share one attempt and one list, so a verdict that came late from an earlier row
        // would show up here too.
        QTest::qWait(100);
        EXPECT_TRUE(FVerdicts.isEmpty());
    }
}

TEST_F(InetAttemptTest, ResolvedAddressIsKeptUntilTheHostChanges)
{
    TAcceptingTarget target;
    FAttempt->SetPort(target.Port());
    FAttempt->SetHost(QStringLiteral("alpha.test"));
    // Setting a name does not look it up; the address stays 0 until a probe has resolved it.
    EXPECT_EQ(FAttempt->Address(), 0u);
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(1));
    EXPECT_EQ(FAttempt->Address(), LoopbackAddress());

    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(2));
    // Writing the name it already has must not drop the address, so three probes leave one entry
    // in the lookup log.
    FAttempt->SetHost(QStringLiteral("alpha.test"));
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(3));
    EXPECT_EQ(*FLookups, QStringList{"alpha.test"}) << "same name: address reused";

    FAttempt->SetHost(QStringLiteral("elsewhere.test"));
    EXPECT_EQ(FAttempt->Address(), 0u);
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(4));
    EXPECT_EQ(*FLookups, (QStringList{"alpha.test", "elsewhere.test"}));
    EXPECT_EQ(FVerdicts, (QList<bool>{true, true, true, false}));
}

TEST_F(InetAttemptTest, FailedLookupIsOfflineAndTriedAgainNextProbe)
{
    TAcceptingTarget target;
    FAttempt->SetPort(target.Port());
    FAttempt->SetHost(QStringLiteral("unknown.test"));
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(1));
    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(2));
    EXPECT_EQ(FVerdicts, (QList<bool>{false, false}));
    // Two probes give two lookups, so a failure is not remembered as an answer.
    EXPECT_EQ(FLookups->size(), 2);
    EXPECT_FALSE(FAttempt->Probing());
}

// The answer for the old name would otherwise become the new name's address for good.
TEST_F(InetAttemptTest, AnswerForAReplacedNameIsDropped)
{
    TAcceptingTarget target;
    FAttempt->SetPort(target.Port());
    FAttempt->SetHost(QStringLiteral("elsewhere.test"));
    FAttempt->StartProbe();
    // The table resolver answers from a timer, and the event loop has not run since StartProbe, so
    // the first lookup is still open when the name changes.
    FAttempt->SetHost(QStringLiteral("alpha.test"));
    QTest::qWait(200);
    EXPECT_TRUE(FVerdicts.isEmpty());
    EXPECT_EQ(FAttempt->Address(), 0u);
    EXPECT_FALSE(FAttempt->Probing());

    FAttempt->StartProbe();
    ASSERT_TRUE(WaitForVerdicts(1));
    EXPECT_EQ(FVerdicts, QList<bool>{true});
}

TEST_F(InetAttemptTest, CancelledProbeGivesNoVerdict)
{
    TAcceptingTarget target;
    // The dotted address is cancelled while connecting, the name while its lookup is still open.
    const QString hosts[] = {QStringLiteral("127.0.0.1"), QStringLiteral("alpha.test")};
    for (const QString &host : hosts) {
        SCOPED_TRACE(host.toStdString());
        FAttempt->SetHost(host);
        FAttempt->SetPort(target.Port());
        FAttempt->StartProbe();
        EXPECT_TRUE(FAttempt->Probing());
        FAttempt->CancelProbe();
        EXPECT_FALSE(FAttempt->Probing());
        QTest::qWait(200);
        EXPECT_TRUE(FVerdicts.isEmpty());
    }
    // Destroyed mid-probe: nothing may arrive afterwards.
    FAttempt->StartProbe();
    // The host is still alpha.test from the last pass, so the attempt is destroyed with a lookup
    // open, and the wait gives its timer the chance to fire.
    FAttempt.reset();
    QTest::qWait(100);
}

} // namespace

namespace {

TEST(InetAttemptHostTest, DottedAddressIsTakenAsItIsAnyOtherNameWaitsForALookup)
{
    const struct
    {
        const char *host;
        quint32 address;
    } rows[] = {
        {"127.0.0.1", LoopbackAddress()},
        {"127.1", LoopbackAddress()}, // the system parser's short form
        {"255.255.255.255", 0},       // indistinguishable from the parser's failure
        {"localhost", 0},
        {"", 0},
    };
    // No probe is started, so a nonzero address can only come from SetHost itself. One attempt
    // serves all rows: the zero expected after 127.1 also shows that the previous address is
    // replaced.
    TInetAttempt attempt;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.host);
        attempt.SetHost(QString::fromLatin1(row.host));
        EXPECT_EQ(attempt.Address(), row.address);
    }
}

} // namespace
