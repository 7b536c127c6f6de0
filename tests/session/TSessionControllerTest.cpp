/*
 * Drives a session controller against a reference service on the loopback interface and a
 * temporary installation folder. A typical test adds accounts at the service, writes the user
 * profile, calls Start and then waits for the detector's verdict, because the profile is read at
 * start-up and sign-in follows the online event. Results are checked from several sides: the
 * controller's state and error text, the operations the service received, and the files on disk.
 * ClearCalls marks the point from which operations count, so its place in a test matters.
 * Table-driven tests reuse one fixture for their rows and must undo faults, removed files and a
 * closed listener between them.
 */
#include "tests/session/SessionFixture.h"

#include "common/QuillonError.h"
#include "host/session/TAccountKeys.h"
#include "host/session/TNetworkState.h"
#include "tests/support/FileMode.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <sys/stat.h>

namespace {

using Locker = TSessionLocker;

// Failed sign-in and sign-out calls are recorded behind this prefix, whereas a failed heartbeat is
// recorded as the bare message. Both prefixes end in a carriage return, which belongs to the
// compared text.
const QString WebServicePrefix = QStringLiteral("Quillon WebService : \r");
const QString InitPrefix = QStringLiteral("Service Initialization :\r");

} // namespace

// --- start-up load ---------------------------------------------------------------------------

TEST_F(SessionTest, StartUpLoadPicksTheFirstActiveUser)
{
    struct Row
    {
        const char *name;
        QList<TestUser> users;
        UserState state;
        // 0 stands for no active user and switches off the sequence check below.
        qint32 activeSequence;
    };
    // In the last row 6 comes before 5 in the file, so the expected 6 shows that document order
    // decides and not the lowest number.
    const QList<Row> rows = {
        {"no user", {}, usNoUser, 0},
        {"none active", {{.Sequence = 4}, {.Sequence = 5}}, usNoUser, 0},
        {"one active", {{.Sequence = 4}, {.Sequence = 5, .Active = true}}, usInactive, 5},
        {"two active",
         {{.Sequence = 4}, {.Sequence = 6, .Active = true}, {.Sequence = 5, .Active = true}},
         usInactive,
         6},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WriteUsers(row.users);
        Start();
        EXPECT_TRUE(FSession->ServiceInitialized());
        EXPECT_EQ(FSession->ServiceError(), QString());
        EXPECT_EQ(FSession->CurrentState(), row.state);
        EXPECT_EQ(FSession->HasActiveUser(), row.activeSequence != 0);
        if (row.activeSequence != 0) {
            EXPECT_EQ(FSession->ActiveUser().Sequence(), row.activeSequence);
        }
        EXPECT_EQ(FSession->AppVersion(), QStringLiteral("1.0.0"));
        EXPECT_NE(FSession->UserOperation(), nullptr);
    }
    EXPECT_TRUE(FService.Operations().isEmpty()) << "the start-up load calls nobody";
}

// A failed load does not throw out of Start. It is kept as text in ServiceError, and the
// controller remains usable with no user.
TEST_F(SessionTest, FailedStartUpLoadIsRecordedAndLeavesNoUser)
{
    struct Row
    {
        const char *name;
        // Runs after both profiles are written and before Start, so each row has one defect.
        std::function<void()> breakIt;
        QString messagePart;
    };
    const QList<Row> rows = {
        {"application profile missing",
         [this] { QFile::remove(AppPath(QStringLiteral("AppProfile.xml"))); },
         QStringLiteral("AppProfile.xml")},
        {"user profile missing",
         [this] { QFile::remove(AppPath(QStringLiteral("UserProfile.xml"))); },
         QStringLiteral("UserProfile.xml")},
        {"no service host",
         [this] {
             QFile file(AppPath(QStringLiteral("AppProfile.xml")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The Hosts element is empty while the probe settings are filled in, so the missing
             // service host is what the load has to complain about.
             file.write("<Application><Language>0</Language><Hosts/><NetState><Host>127.0.0.1"
                        "</Host><Port>1</Port><Interval>1</Interval></NetState></Application>");
         },
         QStringLiteral("host")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both profiles are written anew because the row before may have removed or overwritten
        // one of them.
        WriteAppProfile();
        WriteUsers({{.Sequence = 5, .Active = true}});
        row.breakIt();
        Start();
        EXPECT_FALSE(FSession->ServiceInitialized());
        EXPECT_EQ(FSession->CurrentState(), usNoUser);
        EXPECT_FALSE(FSession->HasActiveUser());
        const QString error = FSession->ServiceError();
        EXPECT_TRUE(error.startsWith(InitPrefix)) << error.toStdString();
        EXPECT_GT(error.size(), InitPrefix.size()) << "the load error's message follows";
        EXPECT_TRUE(error.contains(row.messagePart, Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_NE(FSession->NetworkState(), nullptr) << "the detector made before the error stays";
    }
}

// --- sign-in and sign-out --------------------------------------------------------------------

TEST_F(SessionTest, NetworkUpSignsInAndReportsTheAddress)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true, .OnlinePort = 8081}});
    // As a signed 32-bit number 0xFFFFFFFE is -2, the value both calls must carry.
    Start({.Random = [] { return quint32(0xFFFFFFFE); }});
    // The spy is attached before the network is reported up, so it also sees the phases of the
    // automatic sign-in.
    QSignalSpy phases(FSession.get(), &TSessionController::callState);

    WaitOnline();
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentState() == usActive; }));

    EXPECT_GT(FSession->CurrentUserId(), 0);
    EXPECT_EQ(FSession->ServiceError(), QString());
    EXPECT_EQ(FService.Operations(), (QStringList{"LogIn", "NotifyOnline"}));
    const QList<LoopbackSoapCall> calls = FService.Calls();
    EXPECT_EQ(calls[0].param("LangId"), QStringLiteral("1033"));
    EXPECT_EQ(calls[0].param("RanNum"), QStringLiteral("-2")) << "a negative number goes as drawn";
    EXPECT_EQ(calls[1].param("RanNum"), QStringLiteral("-2"));
    EXPECT_EQ(calls[1].param("OnlinePort"), QStringLiteral("8081"));
    EXPECT_EQ(calls[1].param("OnlineIP"), QString::number(qint32(0x0100007F))) << "127.0.0.1";

    const std::optional<Account> account = FService.FindAccount(sequence);
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->online);
    EXPECT_EQ(account->onlinePort, 8081);

    QList<int> seen;
    for (const QList<QVariant> &signal : phases)
        seen.append(signal.at(0).toInt());
    // A call emits 0 when it starts and 1 when it succeeds, so LogIn followed by NotifyOnline
    // gives 0, 1, 0, 1.
    EXPECT_EQ(seen, (QList<int>{0, 1, 0, 1}));
}

// The online event signs in by itself only when there is an active user with AutoConnect set. The
// account has a working key in both rows, so a missing key cannot be what holds the sign-in back.
TEST_F(SessionTest, OnlineEventRespectsAutoConnectAndActiveUser)
{
    struct Row
    {
        const char *name;
        bool active;
        bool autoConnect;
        UserState state;
    };
    const QList<Row> rows = {
        {"auto connect off", true, false, usInactive},
        {"no active user", false, true, usNoUser},
    };
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WriteUsers({{.Sequence = sequence, .Active = row.active, .AutoConnect = row.autoConnect}});
        FService.ClearCalls();
        Start();
        WaitOnline();
        // The condition never holds, so this processes events for the full 300 ms and gives an
        // unwanted sign-in time to show up.
        SessionTest::WaitFor([] { return false; }, 300);
        EXPECT_EQ(FSession->CurrentState(), row.state);
        EXPECT_TRUE(FService.Operations().isEmpty());

        // An explicit sign-in still works; without an active user it does nothing.
        FSession->UserSignIn();
        // Without an active user both sides are false: the id stays 0 and no error is expected.
        EXPECT_EQ(FSession->CurrentUserId() > 0, row.active);
        EXPECT_EQ(FSession->CurrentState(), row.active ? usActive : usNoUser);

        // Going offline drops the session the first row opened, and the state falls back to what
        // it was before the explicit sign-in.
        SetNetwork(false);
        WaitOffline();
        EXPECT_EQ(FSession->CurrentState(), row.active ? usInactive : usNoUser);
        // The listener has to be open again before the next row waits to be online.
        SetNetwork(true);
    }
}

// Losing the network ends the session on the client side only: the user id, state and recorded
// error are reset, and the service is not told.
TEST_F(SessionTest, GoingOfflineDropsTheSessionWithoutLogOut)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true}});
    Start();
    WaitOnline();
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));
    // An error is planted here so that the empty ServiceError below proves that going offline
    // clears it.
    FSession->RecordError(QStringLiteral("an earlier failure"));
    FService.ClearCalls();

    SetNetwork(false);
    WaitOffline();

    EXPECT_EQ(FSession->CurrentUserId(), 0);
    EXPECT_EQ(FSession->CurrentState(), usInactive);
    EXPECT_EQ(FSession->ServiceError(), QString());
    EXPECT_TRUE(FService.Operations().isEmpty()) << "offline: nothing can be sent";
    EXPECT_EQ(FService.SessionCount(), 1) << "the service still holds the session";

    // Back online, the session starts afresh.
    SetNetwork(true);
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));
    EXPECT_EQ(FService.Operations(), (QStringList{"LogIn", "NotifyOnline"}));
}

// Covers a refusal by the service and a forced fault. In both cases UserSignIn returns normally
// and leaves the failure in ServiceError, unlike UserSignOut, which throws.
TEST_F(SessionTest, FailedLogInIsRecordedWithTheServicePrefix)
{
    struct Row
    {
        const char *name;
        std::function<QString(ReferenceService &)> key; // stored for account 7
        QString message;                                // empty: any
    };
    const QList<Row> rows = {
        {"key the service does not know",
         [](ReferenceService &service) -> QString {
             const QString key = service.AddAccount(QStringLiteral("wrong.example"));
             const qint32 sequence = *TAccountKeys::SequenceOf(key);
             // Keeps the account's real number and swaps the secret part. The result still has a
             // valid form, so it can be stored and is refused by the service rather than locally.
             return QString::number(sequence) + QStringLiteral("-AAAAAAAAAAAAAAAAAAAA");
         },
         {}},
        {"service fault",
         [](ReferenceService &service) -> QString {
             service.SetFault(QStringLiteral("LogIn"), soapFault(QStringLiteral("Account locked")));
             return service.AddAccount(QStringLiteral("locked.example"));
         },
         QStringLiteral("Account locked")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString key = row.key(FService);
        TAccountKeys(AppPath(QStringLiteral("AccountKeys"))).Store(key);
        // AutoConnect is off so that the online event sends nothing, and the one sign-in happens
        // after the spy is attached.
        WriteUsers(
            {{.Sequence = *TAccountKeys::SequenceOf(key), .Active = true, .AutoConnect = false}});
        Start();
        WaitOnline();
        QSignalSpy phases(FSession.get(), &TSessionController::callState);

        FSession->UserSignIn();

        const QString error = FSession->ServiceError();
        EXPECT_TRUE(error.startsWith(WebServicePrefix)) << error.toStdString();
        EXPECT_GT(error.size(), WebServicePrefix.size());
        if (!row.message.isEmpty()) {
            EXPECT_EQ(error, WebServicePrefix + row.message);
        }
        EXPECT_EQ(FSession->CurrentState(), usInactive);
        EXPECT_EQ(FSession->CurrentUserId(), 0);
        // The closing phase 1 is left out on failure, so a listener cannot count on a 1 after each
        // 0.
        ASSERT_EQ(phases.size(), 1) << "a failed call reports only its start";
        EXPECT_EQ(phases[0].at(0).toInt(), 0);
        FService.ClearFaults();
    }
}

// Signing in can end in usActive with user id 0, either because no key is stored and LogIn is not
// sent, or because LogIn answers 0. Code that needs a real session must therefore look at the user
// id and not at the state alone.
TEST_F(SessionTest, SignInWithoutAnAccountIdReportsNothing)
{
    struct Row
    {
        const char *name;
        bool storeKey;
        QStringList operations;
    };
    const QList<Row> rows = {
        {"no stored key", false, {}},
        {"LogIn returns 0", true, {"LogIn"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Removes keys left by an earlier row, so that the row without a key really has none.
        QFile::remove(AppPath(QStringLiteral("AccountKeys")));
        qint32 sequence = 9;
        if (row.storeKey) {
            sequence = AddStoredAccount(QStringLiteral("zero.example"));
            FService.SetFault(QStringLiteral("LogIn"), soapInt(QStringLiteral("LogIn"), 0));
        }
        // With HeartBeat 0 each tick would be due, so the silence during the three ticks below
        // comes from the missing user id and not from the period.
        WriteUsers({{.Sequence = sequence, .Active = true, .HeartBeat = 0}});
        FService.ClearCalls();
        Start();
        WaitOnline();
        ASSERT_TRUE(WaitFor([this] { return FSession->CurrentState() == usActive; }));

        EXPECT_EQ(FSession->CurrentUserId(), 0);
        for (int tick = 0; tick < 3; ++tick)
            FSession->HeartbeatTick();
        EXPECT_EQ(FService.Operations(), row.operations) << "no address, no heartbeat";
        EXPECT_EQ(FSession->ServiceError(), QString());
        FService.ClearFaults();
    }
}

// A failed LogOut still moves the state to usInactive and records the error before the exception
// reaches the caller. The user id outlives the failure, and the second UserSignOut uses it to send
// LogOut again.
TEST_F(SessionTest, SignOutSendsLogOutAndSettlesTheStateEvenWhenItFails)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true}});
    Start();
    WaitOnline();
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));
    const qint32 userId = FSession->CurrentUserId();

    FService.SetFault(QStringLiteral("LogOut"), soapFault(QStringLiteral("Busy")));
    EXPECT_THROW(FSession->UserSignOut(), QuillonError);
    EXPECT_EQ(FSession->CurrentState(), usInactive);
    EXPECT_EQ(FSession->CurrentUserId(), userId) << "kept, so that the sign-out is tried again";
    EXPECT_EQ(FSession->ServiceError(), WebServicePrefix + QStringLiteral("Busy"));

    FService.ClearFaults();
    FService.ClearCalls();
    FSession->UserSignOut();
    EXPECT_EQ(FService.Operations(), QStringList{"LogOut"});
    EXPECT_EQ(FSession->CurrentUserId(), 0);
    EXPECT_EQ(FSession->CurrentState(), usInactive);
    // The failed attempt left the session open at the service, and the repeated one closes it.
    EXPECT_EQ(FService.SessionCount(), 0);
}

TEST_F(SessionTest, EndOfSessionSignsOutWhileOnline)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true}});
    Start();
    WaitOnline();
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));
    FService.ClearCalls();

    // Destroying the controller is what sends LogOut here, since no call to UserSignOut comes
    // before it.
    FSession.reset();

    EXPECT_EQ(FService.Operations(), QStringList{"LogOut"});
    EXPECT_EQ(FService.SessionCount(), 0);
}

// --- heartbeat -------------------------------------------------------------------------------

TEST_F(SessionTest, HeartbeatFollowsThePeriod)
{
    struct Row
    {
        qint32 heartBeat;
        int ticks;
        int sent;
    };
    // The counter starts high, so the first tick sends; then one every HeartBeat + 1 ticks.
    const QList<Row> rows = {{0, 3, 3}, {2, 7, 3}, {300, 301, 1}, {300, 302, 2}};
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "HeartBeat " << row.heartBeat << ", " << row.ticks << " ticks");
        WriteUsers({{.Sequence = sequence, .Active = true, .HeartBeat = row.heartBeat}});
        Start();
        // The expected counts hold only from this starting value, so it is set for each row before
        // the session opens.
        FSession->SetHeartbeatCounter(TSessionController::InitialHeartbeatCounter);
        WaitOnline();
        ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));
        // Drops the NotifyOnline that the sign-in itself sends, so that the ticks alone are
        // counted.
        FService.ClearCalls();

        // With HeartBeat 2, ticks 1, 4 and 7 send, which makes 3 calls in 7 ticks. With 300 the
        // second call falls on tick 302, so 301 ticks give one call and 302 give two.
        for (int tick = 0; tick < row.ticks; ++tick)
            FSession->HeartbeatTick();

        EXPECT_EQ(FService.Operations(), QStringList(row.sent, QStringLiteral("NotifyOnline")));
        // The lock is held while the user document is read and is released at the end of the row,
        // before the next Start replaces the controller.
        Locker lock(FSession->Lock());
        EXPECT_EQ(FSession->ActiveUser().UserInfo().OnlineIP(), qint32(0x0100007F));
    }
    // 16777343 is 0x0100007F in decimal, the address just found in memory. It must not have
    // reached the file.
    EXPECT_FALSE(ReadFile(QStringLiteral("UserProfile.xml")).contains("16777343"))
        << "the heartbeat does not save the profile";
}

TEST_F(SessionTest, HeartbeatNeedsOnlineAndSignedIn)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    // HeartBeat 0 makes a tick due at once, and AutoConnect off keeps the user signed out after
    // the network comes up. Each tick is thus held back by one missing condition: first the
    // network, then the session.
    WriteUsers({{.Sequence = sequence, .Active = true, .AutoConnect = false, .HeartBeat = 0}});
    Start();
    FSession->HeartbeatTick(); // offline
    WaitOnline();
    FSession->HeartbeatTick(); // not signed in
    EXPECT_TRUE(FService.Operations().isEmpty());
    // Ticks without a session neither advance nor reset the counter, so the first tick after a
    // sign-in is still due.
    EXPECT_EQ(FSession->HeartbeatCounter(), TSessionController::InitialHeartbeatCounter);
}

TEST_F(SessionTest, FailedHeartbeatIsRecordedAndNotCounted)
{
    const qint32 sequence = AddStoredAccount(QStringLiteral("home.example"));
    WriteUsers({{.Sequence = sequence, .Active = true, .HeartBeat = 5}});
    Start();
    WaitOnline();
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));
    // Set after the sign-in, whose own NotifyOnline would otherwise fail too.
    FService.SetFault(QStringLiteral("NotifyOnline"), soapFault(QStringLiteral("Gone away")));

    FSession->HeartbeatTick();

    // The service's text stands alone here, without the prefix used for sign-in and sign-out.
    EXPECT_EQ(FSession->ServiceError(), QStringLiteral("Gone away"));
    EXPECT_EQ(FSession->HeartbeatCounter(), 0) << "reset before the call, not advanced after";
    EXPECT_GT(FSession->CurrentUserId(), 0) << "the tray's tip timer signs out, not the heartbeat";
}

// --- change of user --------------------------------------------------------------------------

TEST_F(SessionTest, ChangeUserFetchesANewAccountAndRecordsItsKey)
{
    const QString key = FService.AddAccount(QStringLiteral("new.example"));
    const qint32 sequence = *TAccountKeys::SequenceOf(key);
    // Account 3 has no stored key, so it has no session at the service that could disturb the
    // counts below.
    WriteUsers({{.Sequence = 3, .Active = true}});
    Start();
    WaitOnline();
    FService.ClearCalls();

    FSession->ChangeUser(key);

    EXPECT_EQ(FService.Operations(), (QStringList{"LogIn", "GetUserInfo", "LogOut"}));
    EXPECT_EQ(FService.SessionCount(), 0);
    EXPECT_EQ(FSession->CurrentState(), usInactive);
    ASSERT_TRUE(FSession->HasActiveUser());
    {
        // The inner block limits the lock to these reads and releases it before the wait further
        // down processes events.
        Locker lock(FSession->Lock());
        const TXMLUserType user = FSession->ActiveUser();
        EXPECT_EQ(user.Sequence(), sequence);
        EXPECT_EQ(user.LocalSetting().Host(), FService.Host());
        // No TestUser row supplied these values: a fetched account starts with the service's host,
        // a heartbeat of 300 and AutoConnect on.
        EXPECT_EQ(user.LocalSetting().HeartBeat(), 300);
        EXPECT_TRUE(user.LocalSetting().AutoConnect());
        EXPECT_EQ(user.UserInfo().Answer(), QString());
        EXPECT_EQ(user.UserInfo().Domain(), QStringLiteral("new.example"));
        const TXMLUsersType users = FSession->UsersDoc();
        // The former user stays in the document and only loses its Active mark.
        ASSERT_EQ(users.Count(), 2);
        EXPECT_FALSE(users.Item(0).Active());
    }

    const QByteArray profile = ReadFile(QStringLiteral("UserProfile.xml"));
    EXPECT_TRUE(profile.contains("new.example"));
    EXPECT_FALSE(profile.contains(key.toLatin1())) << "keys never go into the profile";
    EXPECT_FALSE(profile.contains(">Answer<")) << "the answer is not stored";
    EXPECT_EQ(FileMode(AppPath(QStringLiteral("AccountKeys"))), 0600);
    EXPECT_EQ(FileMode(AppPath(QStringLiteral("UserProfile.xml"))), 0600);
    EXPECT_EQ(FSession->AccountKeys().KeyFor(sequence), key);

    // The restarted detector's first online verdict signs the new account in with its key.
    ASSERT_TRUE(WaitFor([this] { return FSession->CurrentUserId() > 0; }));
    // Calls 0 to 2 are the LogIn, GetUserInfo and LogOut of the change itself, so index 3 is the
    // LogIn of the restarted session.
    EXPECT_EQ(FService.Calls().at(3).param("RegKey"), key);
}

TEST_F(SessionTest, ChangeUserToAStoredAccountCallsNobody)
{
    const QString key = FService.AddAccount(QStringLiteral("stored.example"));
    const qint32 sequence = *TAccountKeys::SequenceOf(key);
    // The account is in the profile but no key is stored for it. There is no stored key to
    // protect, so the given one is taken without asking the service.
    WriteUsers({{.Sequence = 3, .Active = true}, {.Sequence = sequence, .AutoConnect = false}});
    quint32 draws = 0;
    // The generator counts its own calls. The start draws 1 and each session restart draws once
    // more, which makes restarts visible through RanNum.
    Start({.Random = [&draws] { return ++draws; }});
    ASSERT_EQ(FSession->RanNum(), 1);

    SetNetwork(false); // no remote call is needed, so the network does not matter
    FSession->ChangeUser(key);
    EXPECT_EQ(FSession->ActiveUser().Sequence(), sequence);
    EXPECT_EQ(FSession->RanNum(), 2) << "the session restarted";

    // Again with the account that is now active.
    FSession->ChangeUser(key);
    EXPECT_EQ(FSession->RanNum(), 3);
    EXPECT_EQ(FSession->ActiveUser().Sequence(), sequence);
    EXPECT_EQ(FSession->CurrentState(), usInactive);
    EXPECT_TRUE(FService.Operations().isEmpty());
    EXPECT_EQ(FSession->AccountKeys().KeyFor(sequence), key);
    const QByteArray profile = ReadFile(QStringLiteral("UserProfile.xml"));
    // The profile writes a true Active as -1 and a false one as 0. The change must have flipped
    // both entries in the file.
    EXPECT_TRUE(
        profile.contains(QStringLiteral("Sequence=\"%1\" Active=\"-1\"").arg(sequence).toLatin1()))
        << profile.toStdString();
    EXPECT_TRUE(profile.contains("Sequence=\"3\" Active=\"0\"")) << profile.toStdString();
}

// The new User enters the document before its data is fetched, so a failed fetch has to take it
// out again. Neither file may be touched, and the session opened for the fetch must still be
// closed.
TEST_F(SessionTest, ChangeUserWhoseFetchFailsLeavesEverythingAsItWas)
{
    const QString key = FService.AddAccount(QStringLiteral("broken.example"));
    WriteUsers({{.Sequence = 3, .Active = true}});
    const QByteArray before = ReadFile(QStringLiteral("UserProfile.xml"));
    Start();
    WaitOnline();
    FService.ClearCalls();

    struct Row
    {
        const char *name;
        LoopbackHttpReply reply;
    };
    // The three replies fail at different stages: the call itself, parsing the returned text, and
    // accepting its root element. The last one is well-formed XML with the wrong root.
    const QList<Row> rows = {
        {"fault", soapFault(QStringLiteral("No such user"))},
        {"not XML", soapString(QStringLiteral("GetUserInfo"), QStringLiteral("<UserInfo"))},
        {"other root",
         soapString(QStringLiteral("GetUserInfo"), QStringLiteral("<Other><Domain/></Other>"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Only GetUserInfo is replaced. LogIn still succeeds, which is why a LogOut is expected in
        // each row.
        FService.SetFault(QStringLiteral("GetUserInfo"), row.reply);
        FService.ClearCalls();
        EXPECT_THROW(FSession->ChangeUser(key), QuillonError);
        EXPECT_EQ(FService.Operations(), (QStringList{"LogIn", "GetUserInfo", "LogOut"}));
        EXPECT_EQ(FService.SessionCount(), 0);
        EXPECT_EQ(FSession->UsersDoc().Count(), 1) << "the new User is removed again";
        EXPECT_EQ(FSession->ActiveUser().Sequence(), 3);
        EXPECT_EQ(ReadFile(QStringLiteral("UserProfile.xml")), before);
        EXPECT_FALSE(QFileInfo::exists(AppPath(QStringLiteral("AccountKeys"))));
    }
}

// When the key cannot be stored, the profile must not keep the change either, on disk or in
// memory. Otherwise the active account would be one whose key is missing.
TEST_F(SessionTest, ChangeUserThatCannotBeSavedChangesNothing)
{
    const QString key = FService.AddAccount(QStringLiteral("other.example"));
    const qint32 sequence = *TAccountKeys::SequenceOf(key);
    WriteUsers({{.Sequence = 3, .Active = true}, {.Sequence = sequence}});
    const QByteArray before = ReadFile(QStringLiteral("UserProfile.xml"));
    // A folder where the key file belongs: the key cannot be stored.
    ASSERT_TRUE(QDir(AppPath(QString())).mkpath(QStringLiteral("AccountKeys/sub")));
    Start();

    EXPECT_THROW(FSession->ChangeUser(key), QuillonError);

    EXPECT_EQ(ReadFile(QStringLiteral("UserProfile.xml")), before);
    EXPECT_EQ(FSession->ActiveUser().Sequence(), 3);
    // The Active marks are checked one by one, because the switch between the two users has to be
    // undone on both.
    const TXMLUsersType users = FSession->UsersDoc();
    ASSERT_EQ(users.Count(), 2);
    EXPECT_TRUE(users.Item(0).Active()) << "the document in memory is as the file holds it";
    EXPECT_FALSE(users.Item(1).Active());
}

// Walks one stored account through four attempts in order: a refused key, an accepted key with a
// profile that cannot be saved, the same key with saving possible, and the same key once it is
// stored. The stale key may give way only in the third, when verification and saving both succeed.
TEST_F(SessionTest, ChangeUserReplacesAStoredKeyOnlyWithOneTheServiceAccepts)
{
    const QString real = FService.AddAccount(QStringLiteral("stored.example"));
    const qint32 sequence = *TAccountKeys::SequenceOf(real);
    // It has a valid form and the same account number as the real key, so the two differ in the
    // secret part alone.
    const QString stale = QStringLiteral("%1-STALESTALESTALE0000").arg(sequence);
    FInstall.StoreKey(stale);
    WriteUsers({{.Sequence = 3, .Active = true}, {.Sequence = sequence, .AutoConnect = false}});
    Start();
    // A key that differs from the stored one is verified by LogIn, which needs the network.
    WaitOnline();
    const QByteArray before = ReadFile(QStringLiteral("UserProfile.xml"));
    // Compares the three places a change could leave traces: the key file, the profile on disk and
    // the active user in memory.
    const auto unchanged = [&](const char *step) {
        EXPECT_EQ(FSession->AccountKeys().KeyFor(sequence), stale) << step;
        EXPECT_EQ(ReadFile(QStringLiteral("UserProfile.xml")), before) << step;
        EXPECT_EQ(FSession->ActiveUser().Sequence(), 3) << step;
    };

    // A mistyped key: the service refuses it, its text is reported, nothing changes.
    FService.ClearCalls();
    try {
        FSession->ChangeUser(QStringLiteral("%1-TYPOTYPOTYPOTYPO0000").arg(sequence));
        ADD_FAILURE() << "accepted";
    } catch (const QuillonError &error) {
        EXPECT_FALSE(error.message().isEmpty());
        EXPECT_EQ(FSession->ServiceError(), WebServicePrefix + error.message());
    }
    // The refused LogIn opened no session, so no LogOut follows it.
    EXPECT_EQ(FService.Operations(), QStringList{"LogIn"});
    unchanged("refused");

    // The profile cannot be saved (a folder stands in its place): the verified key is not
    // stored either.
    const QString profile = AppPath(QStringLiteral("UserProfile.xml"));
    ASSERT_TRUE(QFile::remove(profile));
    ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/sub")));
    FService.ClearCalls();
    EXPECT_THROW(FSession->ChangeUser(real), QuillonError);
    // LogIn accepted the key, so its session is closed even though the save then fails.
    EXPECT_EQ(FService.Operations(), (QStringList{"LogIn", "LogOut"}));
    ASSERT_TRUE(QDir(profile).removeRecursively());
    // The former text goes back in place of the folder, so that the comparison can read it and the
    // next change can save again.
    FInstall.WriteFile(QStringLiteral("UserProfile.xml"), QString::fromUtf8(before));
    unchanged("not saved");

    // The key the service accepts replaces the stored one.
    FService.ClearCalls();
    FSession->ChangeUser(real);
    // GetUserInfo is missing from the list because the account's data is already in the profile;
    // only the key had to be proved.
    EXPECT_EQ(FService.Operations(), (QStringList{"LogIn", "LogOut"}));
    EXPECT_EQ(FService.SessionCount(), 0);
    EXPECT_EQ(FSession->AccountKeys().KeyFor(sequence), real);
    EXPECT_EQ(FSession->ActiveUser().Sequence(), sequence);

    // The stored key itself needs nobody.
    FService.ClearCalls();
    FSession->ChangeUser(real);
    EXPECT_TRUE(FService.Operations().isEmpty());
}

// An account in the profile can be chosen offline when no key is stored for it, but not when a
// different key is. Replacing a stored key takes a LogIn, so offline the change is refused and the
// old key stays.
TEST_F(SessionTest, ChangeUserToAStoredAccountWithAnotherKeyNeedsTheNetwork)
{
    const QString real = FService.AddAccount(QStringLiteral("stored.example"));
    const qint32 sequence = *TAccountKeys::SequenceOf(real);
    const QString stale = QStringLiteral("%1-STALESTALESTALE0000").arg(sequence);
    FInstall.StoreKey(stale);
    WriteUsers({{.Sequence = 3, .Active = true}, {.Sequence = sequence}});
    // The listener is closed before the start, so the detector has no chance to report online
    // first.
    SetNetwork(false);
    Start();
    try {
        FSession->ChangeUser(real);
        ADD_FAILURE() << "accepted";
    } catch (const QuillonError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Can not execute this operation because "
                                                  "current network state is offline"));
    }
    EXPECT_EQ(FSession->AccountKeys().KeyFor(sequence), stale);
    EXPECT_TRUE(FService.Operations().isEmpty());
}

// Each refusal comes before any remote call and carries its exact message. The rows keep the other
// conditions good: the failed initialization is tried with a valid key, and the bad keys are tried
// online.
TEST_F(SessionTest, ChangeUserRefusals)
{
    const QString known = FService.AddAccount(QStringLiteral("known.example"));
    struct Row
    {
        const char *name;
        QString key;
        bool online;
        // Removes the user profile before the start, which makes the start-up load fail.
        bool breakProfile;
        QString message;
    };
    // All malformed keys share this text, so the message does not tell which part of the key was
    // wrong.
    const QString invalid = QStringLiteral("Specified registration key is invalid");
    const QList<Row> rows = {
        {"initialization failed", known, true, true,
         QStringLiteral("Can not execute this operation because initialization failed")},
        {"empty key", {}, true, false, invalid},
        {"no hyphen", QStringLiteral("12ABCDEFGHIJKLMNOPQR"), true, false, invalid},
        {"short secret", QStringLiteral("12-ABCDEFGHIJKLMNO"), true, false, invalid},
        {"small letters", QStringLiteral("12-abcdefghijklmnop"), true, false, invalid},
        {"sequence not a number", QStringLiteral("x2-ABCDEFGHIJKLMNOP"), true, false, invalid},
        {"unknown account while offline", known, false, false,
         QStringLiteral("Can not execute this operation because current network state is offline")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The first row deletes the user profile, so both files are written again for each row.
        WriteAppProfile();
        WriteUsers({{.Sequence = 3, .Active = true}});
        if (row.breakProfile)
            QFile::remove(AppPath(QStringLiteral("UserProfile.xml")));
        SetNetwork(row.online);
        Start();
        // Waits for the online verdict so that a bad key is not tested in the offline state. The
        // row with the broken profile is refused for its failed load, so it does not wait.
        if (row.online && !row.breakProfile)
            WaitOnline();
        FService.ClearCalls();
        try {
            FSession->ChangeUser(row.key);
            ADD_FAILURE() << "accepted";
        } catch (const QuillonError &error) {
            EXPECT_EQ(error.message(), row.message);
        }
        EXPECT_TRUE(FService.Operations().isEmpty());
        // Opens the listener again, whatever the row did with it.
        SetNetwork(true);
    }
}
