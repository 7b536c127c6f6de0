// Two service programs on one PostgreSQL database: any of them answers any call.
#include "common/QuillonError.h"
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/PostgresCluster.h"
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/ServiceProcess.h"
#include "tests/usersvc/SmtpStandIn.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/AccountStore.h"
#include "usersvc/MailQueue.h"
#include "usersvc/OutboxMailer.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/SoapRequestText.h"
#include "usersvc/UserServiceCore.h"
#include "usersvc/ZonePublisher.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Passed to the instances as their web address. The accounts here keep the default offline choice,
// so this is what their main record shows when nobody is signed in.
const QString Offline = QStringLiteral("192.0.2.80");

// Swaps the document's whole host list for a single entry. The pattern covers both an empty list,
// "<As/>" or "<As />", and a filled one, and the lazy match stops at the first closing tag. A
// document without the element comes back unchanged.
QString withHost(QString doc, const QString &label, const QString &address)
{
    return doc.replace(
        QRegularExpression(QStringLiteral("<As ?/>|<As>.*?</As>")),
        QStringLiteral("<As><A><Name>%1</Name><TTL>600</TTL><IPv4>%2</IPv4></A></As>")
            .arg(label)
            .arg(PackedIpv4::fromDotted(address)));
}

// A publisher that lets something else happen just before its next publication is written.
class InterruptedPublisher : public IZonePublisher
{
public:
    // Keeps only a reference, so the wrapped publisher must outlive this object.
    explicit InterruptedPublisher(IZonePublisher &real) : FReal(real) {}
    // Runs once, and is empty again afterwards, which lets a test check that it was reached.
    std::function<void()> beforeNext;

    void publish(const Account &account, const AccountRecords::ForeignName &foreign) override
    {
        // The hook is emptied before it runs, so a publication that comes back here from inside
        // the hook goes straight through instead of running it again.
        if (const std::function<void()> run = std::exchange(beforeNext, nullptr))
            run();
        // Writes the account as it was handed over before the hook ran, so anything the hook
        // published is newer than these rows.
        FReal.publish(account, foreign);
    }
    // The remaining calls pass straight through, as only the timing of publish matters here.
    void withdraw(qint64 sequence) override { FReal.withdraw(sequence); }
    void batch(const std::function<void()> &work) override { FReal.batch(work); }
    bool isForeignName(const QString &name) override { return FReal.isForeignName(name); }

private:
    IZonePublisher &FReal;
};

// A throwaway cluster, a folder for the outboxes, and the way to the database.
class UserSvcScaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps HTTP clients that honour this variable from sending loopback calls through a
        // configured proxy.
        qputenv("no_proxy", "127.0.0.1");
        const QString absent = missing();
        if (!absent.isEmpty())
            GTEST_SKIP() << "not installed: " << absent.toStdString();
        // Without a running database no test can proceed, and a failed assertion here keeps the
        // body from running.
        ASSERT_TRUE(FCluster.start()) << FCluster.error().toStdString();
        // One target serves for both accounts and zone rows, so tests can look at either through
        // the same connection.
        FTarget = QStringLiteral("postgresql:") + FCluster.conninfo();
    }

    // Closes the connection that query may have opened. This runs before the members are
    // destroyed, so the cluster is still there at that point.
    void TearDown() override
    {
        if (QSqlDatabase::contains(QStringLiteral("scale")))
            QSqlDatabase::removeDatabase(QStringLiteral("scale"));
    }

    // Collects everything that is absent, so one skip message names it all. An empty result means
    // the tests can run.
    static QString missing()
    {
        QStringList absent;
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            absent << QStringLiteral("Qt's PostgreSQL driver (libqt6sql6-psql)");
        if (!PostgresCluster::missing().isEmpty())
            absent << PostgresCluster::missing();
        return absent.join(QStringLiteral(", "));
    }

    // Command line for one instance. Instances share the database and differ in their outbox
    // folder; passing the same name again gives a restarted instance its old folder. Extra options
    // go at the end.
    QStringList args(const QString &name, const QStringList &more = {}) const
    {
        return QStringList{QStringLiteral("--db"),           FTarget,
                           QStringLiteral("--outbox"),       FDir.filePath(name),
                           QStringLiteral("--pdns"),         FTarget,
                           QStringLiteral("--free-domains"), QStringLiteral("quillon.example"),
                           QStringLiteral("--web-address"),  Offline} +
               more;
    }

    // The key add-account prints for a new account.
    QString addAccount(const QString &domain)
    {
        // Runs the program to its end, so the account is committed when this returns. A failure is
        // recorded but does not stop the test, because gtest's fatal assertions cannot be used in
        // a function that returns a value.
        QProcess p;
        p.start(serviceProgram(), {QStringLiteral("add-account"), QStringLiteral("--db"), FTarget,
                                   QStringLiteral("--domain"), domain, QStringLiteral("--email"),
                                   QStringLiteral("owner@mail.test")});
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Runs one statement on the test's own connection, which is opened on first use. A test that
    // restarts the database removes the connection first, and the next call here opens a fresh
    // one. Values are bound by position to the question marks.
    QSqlQuery query(const QString &sql, const QVariantList &values = {})
    {
        QSqlDatabase db =
            QSqlDatabase::contains(QStringLiteral("scale"))
                ? QSqlDatabase::database(QStringLiteral("scale"))
                : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("scale"));
        if (!db.isOpen()) {
            db.setConnectOptions(FCluster.conninfo());
            db.open();
        }
        QSqlQuery q(db);
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        return q;
    }

    // The published rows of one name: "TYPE content", sorted.
    QStringList records(const QString &name)
    {
        // Limited to address records, so SOA or NS rows do not get in the way. The fixed order
        // allows comparison with a literal list, and a leftover second address makes that
        // comparison fail.
        QStringList rows;
        QSqlQuery q = query(QStringLiteral("SELECT type, content FROM records WHERE name = ?"
                                           " AND type IN ('A', 'AAAA') ORDER BY type, content"),
                            {name});
        while (q.next())
            rows << q.value(0).toString() + u' ' + q.value(1).toString();
        return rows;
    }

    // First column of the first row, or -1 when there is none. A COUNT yields a row even for zero
    // matches, so -1 there means that the statement failed.
    qint64 number(const QString &sql)
    {
        QSqlQuery q = query(sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // Declared first and so destroyed last among the members.
    PostgresCluster FCluster;
    QTemporaryDir FDir;
    QString FTarget;
};

// Sends one PutUserInfo by hand: from two threads at once, the calls meet in the database.
QByteArray putUserInfo(quint16 port, qint32 userId, const QString &doc)
{
    // The document is itself XML carried inside a string parameter, so it is escaped once more.
    // The raw reply body is returned, and the caller tells success from a fault by its text.
    const QByteArray params = "<UserId xsi:type=\"xsd:int\">" + QByteArray::number(userId) +
                              "</UserId><RanNum xsi:type=\"xsd:int\">" +
                              QByteArray::number(RanNum) +
                              "</RanNum><UserData xsi:type=\"xsd:string\">" +
                              doc.toHtmlEscaped().toUtf8() + "</UserData>";
    return rawPost(port, SoapRequestText("PutUserInfo", params)).body;
}
} // namespace

TEST_F(UserSvcScaleTest, SessionBegunOnOneInstanceContinuesOnTheOther)
{
    const QString key = addAccount(QStringLiteral("roam.quillon.example"));
    ServiceProcess a(args(QStringLiteral("a")));
    ServiceProcess b(args(QStringLiteral("b")));
    // A port of 0 means the instance did not come up, and its log then says why.
    ASSERT_NE(a.port(), 0) << qPrintable(a.log());
    ASSERT_NE(b.port(), 0) << qPrintable(b.log());
    const auto onA = a.client();
    const auto onB = b.client();

    const qint32 id = onA->LogIn(key, 0, RanNum);
    EXPECT_EQ(faultOf([&] { onB->NotifyOnline(id, RanNum, 0x0100a8c0, 80); }),
              QStringLiteral("<no fault>"));
    EXPECT_EQ(records(QStringLiteral("roam.quillon.example")),
              QStringList{QStringLiteral("A 127.0.0.1")});
    EXPECT_TRUE(onB->GetUserInfo(id, RanNum).contains(QStringLiteral("roam.quillon.example")));
    // The sign-out takes effect for both instances at once: the record is already offline when the
    // call returns, and the other instance refuses the session.
    onA->LogOut(id, RanNum);
    EXPECT_EQ(records(QStringLiteral("roam.quillon.example")), QStringList{u"A " + Offline});
    EXPECT_EQ(faultOf([&] { onB->KeepOnline(id, RanNum); }), QStringLiteral("Invalid session"));

    // A restart of either loses nothing: the session lives in the database.
    const qint32 again = onB->LogIn(key, 0, RanNum);
    // The session was begun on the second instance while this one is stopped and started anew, so
    // the new process has never seen it before its first call.
    a.stop();
    ServiceProcess a2(args(QStringLiteral("a")));
    ASSERT_NE(a2.port(), 0) << qPrintable(a2.log());
    EXPECT_EQ(faultOf([&] { a2.client()->NotifyOnline(again, RanNum, 0, 0); }),
              QStringLiteral("<no fault>"));
    // The session was never online before this report, so the record proves that the restarted
    // instance accepted it and published.
    EXPECT_EQ(records(QStringLiteral("roam.quillon.example")),
              QStringList{QStringLiteral("A 127.0.0.1")})
        << "the start of another instance set the account offline";
}

TEST_F(UserSvcScaleTest, OneDomainAskedOnBothAtOnceHasOneWinner)
{
    // The unfinished accounts of one address are counted across both instances.
    const QStringList room{QStringLiteral("--unfinished-per-address"), QStringLiteral("20")};
    ServiceProcess a(args(QStringLiteral("a"), room));
    ServiceProcess b(args(QStringLiteral("b"), room));
    ASSERT_NE(a.port(), 0) << qPrintable(a.log());
    ASSERT_NE(b.port(), 0) << qPrintable(b.log());
    // Several rounds, so that some of them meet after both passed the check in the code and
    // only the database's index can tell them apart; names differ in case.
    for (int round = 0; round < 4; ++round) {
        const QString name = QStringLiteral("race%1.quillon.example").arg(round);
        const qint32 idA = a.client()->LogIn(QString(), 0, RanNum);
        const qint32 idB = b.client()->LogIn(QString(), 0, RanNum);
        // Both documents are prepared before the threads start, so only the two PutUserInfo calls
        // race.
        const QString docA =
            withElement(a.client()->GetUserInfo(idA, RanNum), QStringLiteral("Domain"), name);
        const QString docB = withElement(b.client()->GetUserInfo(idB, RanNum),
                                         QStringLiteral("Domain"), name.toUpper());
        // Works as a starting gate: each thread adds one and spins until the count is 2, so
        // neither sends its request before the other is ready.
        std::atomic<int> ready{0};
        QByteArray replyA;
        QByteArray replyB;
        const auto racer = [&ready](quint16 port, qint32 id, const QString &doc,
                                    QByteArray *reply) {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            *reply = putUserInfo(port, id, doc);
        };
        // Each thread writes only its own reply, and the replies are read after both joins, so
        // they need no lock.
        std::thread ta(racer, a.port(), idA, docA, &replyA);
        std::thread tb(racer, b.port(), idB, docB, &replyB);
        ta.join();
        tb.join();
        // A reply that carries a return element is a success. Exactly one of the two must have it,
        // and the loser must hear the reason rather than a general database error.
        const bool wonA = replyA.contains("<return");
        const bool wonB = replyB.contains("<return");
        EXPECT_NE(wonA, wonB) << replyA.constData() << "\n" << replyB.constData();
        EXPECT_TRUE((wonA ? replyB : replyA).contains("The domain is already registered"))
            << (wonA ? replyB : replyA).constData();
        // Compared in lower case, so the upper-case variant would be counted as a second row if it
        // had slipped in.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE lower(domain) = '") +
                         name + u'\''),
                  1);
    }
}

// add-account checks the name, then inserts: a client's change that lands in between is
// refused by the index, and the operator hears why.
TEST_F(UserSvcScaleTest, AddAccountThatLosesTheNameToAClientSaysItIsTaken)
{
    // The cluster is new, so this call is what creates the accounts table that the plain INSERT
    // below needs.
    addAccount(QStringLiteral("first.quillon.example"));
    // The client's change, not yet committed when add-account looks.
    QSqlDatabase client =
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("client"));
    client.setConnectOptions(FCluster.conninfo());
    ASSERT_TRUE(client.open());
    {
        QSqlQuery q(client);
        ASSERT_TRUE(client.transaction());
        // Uncommitted, the row is invisible to the check in add-account, yet its index entry
        // already blocks an insert of the same name.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO accounts (secret, domain)"
                                          " VALUES ('s', 'clash.quillon.example')")));
        QProcess add;
        // Started without waiting for its end, since it cannot finish until the commit below. The
        // capital letter shows that the clash does not depend on case.
        add.start(serviceProgram(),
                  {QStringLiteral("add-account"), QStringLiteral("--db"), FTarget,
                   QStringLiteral("--domain"), QStringLiteral("Clash.quillon.example"),
                   QStringLiteral("--email"), QStringLiteral("owner@mail.test")});
        // It waits on the index for the client's transaction.
        bool waiting = false;
        // Polls for up to 300 times 100 ms, about 30 seconds. It stops early if the program ends,
        // which would mean that it never had to wait for the lock.
        for (int i = 0; i < 300 && !waiting && add.state() != QProcess::NotRunning; ++i) {
            QThread::msleep(100);
            waiting = number(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity"
                                            " WHERE wait_event_type = 'Lock'")) > 0;
        }
        ASSERT_TRUE(waiting) << add.readAllStandardError().toStdString();
        // Committing settles the conflict: the waiting insert now fails on the index. Done before
        // the wait was seen, it could let the earlier check find the name and the test would miss
        // the case.
        ASSERT_TRUE(client.commit());
        ASSERT_TRUE(add.waitForFinished(30000));
        EXPECT_NE(add.exitCode(), 0);
        // Standard output is where the key is read from, so it must stay empty on failure.
        EXPECT_TRUE(add.readAllStandardOutput().isEmpty()) << "no key for an account not made";
        const QByteArray error = add.readAllStandardError();
        EXPECT_TRUE(error.contains("quillon-usersvc: The domain is already registered"))
            << error.toStdString();
    }
    // The handle is closed and then emptied, because removeDatabase expects that no copy of the
    // connection is still in use.
    client.close();
    client = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("client"));
    // The one row is the client's; add-account left nothing behind.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM accounts"
                                    " WHERE lower(domain) = 'clash.quillon.example'")),
              1);
}

// A restart of the database breaks every connection of a running instance: its calls say so
// while the database is down, and work again, without a restart of the instance, once it is up.
TEST_F(UserSvcScaleTest, InstanceReconnectsWhenTheDatabaseComesBack)
{
    const QString name = QStringLiteral("back.quillon.example");
    const QString key = addAccount(name);
    ServiceProcess a(args(QStringLiteral("a")));
    ASSERT_NE(a.port(), 0) << qPrintable(a.log());
    const auto client = a.client();
    const qint32 id = client->LogIn(key, 0, RanNum);
    client->NotifyOnline(id, RanNum, 0, 0);
    ASSERT_EQ(records(name), QStringList{QStringLiteral("A 127.0.0.1")});
    // The restart would break the test's own connection as well. With it removed, records opens a
    // new one afterwards.
    QSqlDatabase::removeDatabase(QStringLiteral("scale"));

    // From here both a read and a heartbeat must come back with a clear fault, and the instance
    // itself must keep running.
    ASSERT_TRUE(FCluster.stop()) << FCluster.error().toStdString();
    EXPECT_EQ(faultOf([&] { client->GetUserInfo(id, RanNum); }),
              QStringLiteral("The database cannot be reached; try again later"))
        << qPrintable(a.log());
    EXPECT_EQ(faultOf([&] { client->NotifyOnline(id, RanNum, 0, 0); }),
              QStringLiteral("The database cannot be reached; try again later"));
    ASSERT_TRUE(FCluster.startAgain()) << FCluster.error().toStdString();
    // Reads, writes and publication each find their connection gone and open it again.
    EXPECT_TRUE(client->GetUserInfo(id, RanNum).contains(name));
    // Signing out both writes and publishes, so the offline row below shows that the publication
    // side has reconnected too.
    EXPECT_EQ(faultOf([&] { client->LogOut(id, RanNum); }), QStringLiteral("<no fault>"));
    EXPECT_EQ(records(name), QStringList{u"A " + Offline});

    // Restarted while idle: the very next call is the one that finds out.
    const qint32 again = client->LogIn(key, 0, RanNum);
    QSqlDatabase::removeDatabase(QStringLiteral("scale"));
    // No call is made between stop and start, so the instance still holds connections that look
    // open. The next heartbeat must reconnect and succeed within the same call, without a fault
    // reaching the client.
    ASSERT_TRUE(FCluster.stop()) << FCluster.error().toStdString();
    ASSERT_TRUE(FCluster.startAgain()) << FCluster.error().toStdString();
    EXPECT_EQ(faultOf([&] { client->NotifyOnline(again, RanNum, 0, 0); }),
              QStringLiteral("<no fault>"));
    EXPECT_EQ(records(name), QStringList{QStringLiteral("A 127.0.0.1")});
    EXPECT_EQ(faultOf([&] { client->KeepOnline(again, RanNum); }), QStringLiteral("<no fault>"));
    // A line per dropped statement of the lost connection would bury what happened.
    EXPECT_FALSE(a.log().contains(QStringLiteral("Unable to free statement")))
        << qPrintable(a.log());
}

// An instance added while the others work must not wait for their transactions: writing to a
// table takes the lock that even CREATE INDEX IF NOT EXISTS waits for.
TEST_F(UserSvcScaleTest, InstanceStartsWhileOthersWriteToEveryTable)
{
    const QString key = addAccount(QStringLiteral("busy.quillon.example"));
    {
        // Runs an instance once so that the tables it creates are there to be locked. The block
        // ends it before the locks are taken.
        ServiceProcess first(args(QStringLiteral("first")));
        ASSERT_NE(first.port(), 0) << qPrintable(first.log());
    }
    QSqlDatabase other =
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other"));
    other.setConnectOptions(FCluster.conninfo());
    ASSERT_TRUE(other.open());
    {
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT tablename FROM pg_tables"
                                          " WHERE schemaname = current_schema()")));
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        // Guards the test itself: if these tables were absent, the lock would not cover them and
        // the start below would prove less.
        ASSERT_TRUE(tables.contains(QStringLiteral("mail_queue")) &&
                    tables.contains(QStringLiteral("quillon_owned")))
            << tables.join(u' ').toStdString();
        ASSERT_TRUE(other.transaction());
        // This is the lock that INSERT, UPDATE and DELETE take. It conflicts with the one for
        // building an index but not with itself, so ordinary writes by the new instance can go on
        // beside it.
        ASSERT_TRUE(q.exec(u"LOCK TABLE " + tables.join(u", ") + u" IN ROW EXCLUSIVE MODE"));

        ServiceProcess b(args(QStringLiteral("b")));
        // A start that waited for these locks could not finish, because they are released only by
        // the commit further down.
        ASSERT_NE(b.port(), 0) << "a start waited for another's transaction\n"
                               << qPrintable(b.log());
        const auto client = b.client();
        // Beyond starting, the instance must also do ordinary work while the other transaction is
        // still open.
        EXPECT_NO_THROW(client->LogOut(client->LogIn(key, 0, RanNum), RanNum));
        ASSERT_TRUE(other.commit());
    }
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

TEST_F(UserSvcScaleTest, AccountsOnDifferentInstancesKeepTheirRecordsThroughHeartbeatsAndRestarts)
{
    const QString keyA = addAccount(QStringLiteral("first.quillon.example"));
    const QString keyB = addAccount(QStringLiteral("second.quillon.example"));
    // Held by pointer so that each can be ended and replaced in the middle of the test.
    auto a = std::make_unique<ServiceProcess>(args(QStringLiteral("a")));
    auto b = std::make_unique<ServiceProcess>(args(QStringLiteral("b")));
    ASSERT_NE(a->port(), 0) << qPrintable(a->log());
    ASSERT_NE(b->port(), 0) << qPrintable(b->log());
    const qint32 idA = a->client()->LogIn(keyA, 0, RanNum);
    const qint32 idB = b->client()->LogIn(keyB, 0, RanNum);
    // Both accounts use the same label with different addresses, so rows mixed up between them
    // would show.
    a->client()->PutUserInfo(idA, RanNum,
                             withHost(a->client()->GetUserInfo(idA, RanNum), QStringLiteral("www"),
                                      QStringLiteral("192.0.2.1")));
    b->client()->PutUserInfo(idB, RanNum,
                             withHost(b->client()->GetUserInfo(idB, RanNum), QStringLiteral("www"),
                                      QStringLiteral("192.0.2.2")));
    // The calls alternate between the instances, giving each three chances to disturb rows that
    // the other one published.
    const auto heartbeats = [&] {
        for (int i = 0; i < 3; ++i) {
            a->client()->NotifyOnline(idA, RanNum, 0, 0);
            b->client()->NotifyOnline(idB, RanNum, 0, 0);
        }
    };
    // Checks all four names each time: a loss on one account after the other's instance did
    // something is just what is looked for.
    const auto expectAll = [&](const char *when) {
        EXPECT_EQ(records(QStringLiteral("first.quillon.example")),
                  QStringList{QStringLiteral("A 127.0.0.1")})
            << when;
        EXPECT_EQ(records(QStringLiteral("www.first.quillon.example")),
                  QStringList{QStringLiteral("A 192.0.2.1")})
            << when;
        EXPECT_EQ(records(QStringLiteral("second.quillon.example")),
                  QStringList{QStringLiteral("A 127.0.0.1")})
            << when;
        EXPECT_EQ(records(QStringLiteral("www.second.quillon.example")),
                  QStringList{QStringLiteral("A 192.0.2.2")})
            << when;
    };
    heartbeats();
    expectAll("after heartbeats");
    // Ends the old process before the new one starts. Assigning directly would build the new one
    // first, and both would run at once on the same outbox folder.
    b.reset();
    b = std::make_unique<ServiceProcess>(args(QStringLiteral("b")));
    ASSERT_NE(b->port(), 0) << qPrintable(b->log());
    // Checked before any heartbeat, so the rows must have survived the restart rather than been
    // written again after it.
    expectAll("after a restart of the second");
    a.reset();
    a = std::make_unique<ServiceProcess>(args(QStringLiteral("a")));
    ASSERT_NE(a->port(), 0) << qPrintable(a->log());
    // Reuses the ids from before the restarts, as the sessions did not end with their instances.
    heartbeats();
    expectAll("after a restart of the first and more heartbeats");
}

// Two instances in this process on one database, so that one's publication can be made to land
// after the other's newer one.
TEST_F(UserSvcScaleTest, AnOlderPublicationLandingLastIsMadeAgainWithTheNewest)
{
    // Everything the cores refer to is declared before them and so outlives them.
    ManualClock clock;
    AccountStore storeA, storeB;
    storeA.open(FTarget);
    storeB.open(FTarget);
    PublishSettings zones;
    zones.target = FTarget;
    zones.freeDomains = {QStringLiteral("quillon.example")};
    zones.nameServers = {QStringLiteral("ns1.quillon.example")};
    zones.webAddress = Offline;
    ZonePublisher zonesA(zones, clock), zonesB(zones, clock);
    zonesA.open();
    zonesB.open();
    // Only the first core publishes through the wrapper. The second uses its own publisher
    // directly, so its rows land without interruption.
    InterruptedPublisher interrupted(zonesA);
    OutboxMailer mailer(FDir.filePath(QStringLiteral("outbox")));
    UserServiceCore a(storeA, mailer, clock), b(storeB, mailer, clock);
    a.setPublisher(&interrupted);
    b.setPublisher(&zonesB);

    const QString key = a.addAccount(QStringLiteral("race.quillon.example"),
                                     QStringLiteral("race@mail.test"), {}, {}, {});
    const qint32 id = a.LogIn(key, Lang, RanNum);
    const QString doc = a.GetUserInfo(id, RanNum);
    // A's change is stored first; B's newer one is stored and published before A's rows land.
    interrupted.beforeNext = [&] {
        b.PutUserInfo(id, RanNum,
                      withHost(doc, QStringLiteral("www"), QStringLiteral("192.0.2.2")));
    };
    a.PutUserInfo(id, RanNum, withHost(doc, QStringLiteral("www"), QStringLiteral("192.0.2.1")));
    EXPECT_FALSE(interrupted.beforeNext) << "B's change did not come between";
    EXPECT_EQ(records(QStringLiteral("www.race.quillon.example")),
              QStringList{QStringLiteral("A 192.0.2.2")});
}

TEST_F(UserSvcScaleTest, WrongKeysCountedOnOneInstanceHoldOnTheOther)
{
    const QString key = addAccount(QStringLiteral("guarded.quillon.example"));
    // Two wrong keys are free, and then a wait of 60 seconds begins, long enough for both checks
    // below to fall inside it.
    const QStringList limits{QStringLiteral("--free-attempts"), QStringLiteral("2"),
                             QStringLiteral("--first-delay"),   QStringLiteral("60"),
                             QStringLiteral("--max-delay"),     QStringLiteral("120")};
    ServiceProcess a(args(QStringLiteral("a"), limits));
    ServiceProcess b(args(QStringLiteral("b"), limits));
    ASSERT_NE(a.port(), 0) << qPrintable(a.log());
    ASSERT_NE(b.port(), 0) << qPrintable(b.log());
    QString wrong = key;
    // Changes only the last character, to 1 if it was 0 and otherwise to 0, so the result differs
    // from the real key whatever that ends in.
    wrong[wrong.size() - 1] = wrong.endsWith(u'0') ? u'1' : u'0';
    // Uses up both free attempts on the first instance. They still get the ordinary answer, not
    // the one about waiting.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(faultOf([&] { a.client()->LogIn(wrong, 0, RanNum); }),
                  QStringLiteral("Invalid registration key"));
    // The right key is refused by an instance that has seen no failure itself, so the count must
    // come from the database. Only the start of the message is compared.
    EXPECT_TRUE(faultOf([&] {
                    b.client()->LogIn(key, 0, RanNum);
                }).startsWith(QStringLiteral("Too many failed attempts")))
        << "the other instance let the right key through while the pair waits";
    EXPECT_TRUE(faultOf([&] {
                    a.client()->LogIn(key, 0, RanNum);
                }).startsWith(QStringLiteral("Too many failed attempts")));
}

TEST_F(UserSvcScaleTest, ExpiredSessionsArePublishedOfflineExactlyOnce)
{
    constexpr int Accounts = 12;
    QStringList keys;
    for (int i = 0; i < Accounts; ++i)
        keys << addAccount(QStringLiteral("late%1.quillon.example").arg(i));
    ServiceProcess a(args(QStringLiteral("a")));
    ServiceProcess b(args(QStringLiteral("b")));
    ASSERT_NE(a.port(), 0) << qPrintable(a.log());
    ASSERT_NE(b.port(), 0) << qPrintable(b.log());
    // Even accounts sign in on the first instance and odd ones on the second, six each, though
    // either may later expire them.
    for (int i = 0; i < Accounts; ++i) {
        const auto client = (i % 2 ? b : a).client();
        client->NotifyOnline(client->LogIn(keys[i], 0, RanNum), RanNum, 0, 0);
    }
    // Hours pass for the sessions; both instances sweep on their own minute.
    query(QStringLiteral("UPDATE sessions SET last_seen = last_seen - 4000"));
    // Counts over both logs together, so an account expired by both instances would push the total
    // past 12.
    const auto expiredLines = [&] {
        return a.log().count(QStringLiteral("SessionExpired")) +
               b.log().count(QStringLiteral("SessionExpired"));
    };
    // Allows 150 seconds, which leaves room for more than one sweep a minute apart.
    EXPECT_TRUE(waitUntil([&] { return expiredLines() >= Accounts; }, 150000));
    // Both have swept by now (they started together); give the later one time to finish.
    QThread::sleep(5);
    // The wait above accepts 12 or more; this check is what rules out a second expiry.
    EXPECT_EQ(expiredLines(), Accounts) << qPrintable(a.log() + b.log());
    for (int i = 0; i < Accounts; ++i) {
        const QString name = QStringLiteral("late%1.quillon.example").arg(i);
        EXPECT_EQ(records(name), QStringList{u"A " + Offline}) << qPrintable(name);
    }
    // The sweep removes the sessions themselves and clears the online mark, besides changing the
    // records.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM sessions")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE online <> 0")), 0);
}

TEST_F(UserSvcScaleTest, KilledInstanceLosesNoAccountSessionOrMail)
{
    // Refusing at first keeps the mail in the queue, so that it is still undelivered when the
    // instance dies.
    SmtpStandIn smtp;
    smtp.setRefusing(true);
    const QStringList mail{QStringLiteral("--smtp"),
                           QStringLiteral("smtp://127.0.0.1:%1").arg(smtp.port()),
                           QStringLiteral("--mail-retry"), QStringLiteral("1")};
    ServiceProcess a(args(QStringLiteral("a"), mail));
    ServiceProcess b(args(QStringLiteral("b"), mail));
    ASSERT_NE(a.port(), 0) << qPrintable(a.log());
    ASSERT_NE(b.port(), 0) << qPrintable(b.log());

    // A new account whose key mail is queued on the first instance.
    const auto onA = a.client();
    // An empty key begins a new account. Giving it a domain and an email address finishes it and
    // queues the mail with its key.
    const qint32 id = onA->LogIn(QString(), 0, RanNum);
    QString doc = onA->GetUserInfo(id, RanNum);
    doc = withElement(doc, QStringLiteral("Domain"), QStringLiteral("kept.quillon.example"));
    doc = withElement(doc, QStringLiteral("Email"), QStringLiteral("kept@mail.test"));
    onA->PutUserInfo(id, RanNum, doc);
    // A second account with its own RanNum, kept signed in across the kill. No address is set for
    // it, and one message in total is expected at the end.
    const qint32 second = onA->LogIn(QString(), 0, RanNum + 1);
    onA->PutUserInfo(second, RanNum + 1,
                     withElement(onA->GetUserInfo(second, RanNum + 1), QStringLiteral("Domain"),
                                 QStringLiteral("still.quillon.example")));
    onA->LogOut(id, RanNum);
    // One refusal proves that the mail was queued and tried. Either instance may have made that
    // try, as both work from the same queue.
    ASSERT_TRUE(waitUntil([&] { return smtp.refusals() >= 1; }, 20000));
    // Right after a refused try the mail waits for its next one, claimed by nobody.
    QThread::msleep(200);
    // Unlike stop, this gives the process no chance to tidy up, so whatever survives was already
    // in the database.
    a.kill();

    const auto onB = b.client();
    // A positive number shows that the finished account is known to the surviving instance.
    EXPECT_GT(onB->GetSeqByDomain(QStringLiteral("kept.quillon.example")), 0);
    EXPECT_EQ(faultOf([&] { onB->NotifyOnline(second, RanNum + 1, 0, 0); }),
              QStringLiteral("<no fault>"))
        << "the session begun on the killed instance";
    EXPECT_EQ(records(QStringLiteral("still.quillon.example")),
              QStringList{QStringLiteral("A 127.0.0.1")});
    // Only now can the mail go through, and only the second instance is left to send it.
    smtp.setRefusing(false);
    EXPECT_TRUE(waitUntil([&] { return !smtp.messages().isEmpty(); }, 60000))
        << qPrintable(b.log());
    // The row may go a moment after the server has taken the message, so this waits instead of
    // checking once.
    EXPECT_TRUE(waitUntil(
        [&] { return number(QStringLiteral("SELECT COUNT(*) FROM mail_queue")) == 0; }, 10000));
    // Neither the refused tries nor the change of instance may turn one mail into two.
    EXPECT_EQ(smtp.messages().size(), 1);
}

// A mail claimed by an instance that then died is free again once its claim ran out, and never
// before: two queues on one database never hand on one mail twice.
TEST_F(UserSvcScaleTest, MailClaimedByOneQueueWaitsUntilTheClaimRunsOut)
{
    // Gives each queue a separate connection, as two instances would have.
    const auto open = [&](const QString &name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(FCluster.conninfo());
        EXPECT_TRUE(db.open());
        return db;
    };
    {
        // The block ends both queues before their connections are removed below.
        MailQueue first(open(QStringLiteral("q1")));
        MailQueue second(open(QStringLiteral("q2")));
        MailMessage m;
        m.from = QStringLiteral("svc@mail.test");
        m.to = QStringLiteral("someone@mail.test");
        m.subject = QStringLiteral("s");
        m.body = QStringLiteral("b");
        // Time is passed in as a number, so the claim can run out without waiting.
        const qint64 now = 1'800'000'000;
        const qint64 id = first.add(m, now);
        const std::optional<MailQueue::Entry> claimed = first.claimNext(now);
        ASSERT_TRUE(claimed.has_value());
        EXPECT_EQ(claimed->id, id);
        // The claim binds the other queue too, right away and up to its last second. At exactly
        // ClaimSecs the mail is free again.
        EXPECT_FALSE(second.claimNext(now).has_value());
        EXPECT_FALSE(second.claimNext(now + MailQueue::ClaimSecs - 1).has_value());
        const std::optional<MailQueue::Entry> taken = second.claimNext(now + MailQueue::ClaimSecs);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->message.to, m.to);
        // Taking over starts a full new claim from that moment, so the next mail is due after
        // ClaimSecs, not at once.
        EXPECT_EQ(second.secondsToNext(now + MailQueue::ClaimSecs), MailQueue::ClaimSecs);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("q1"));
    QSqlDatabase::removeDatabase(QStringLiteral("q2"));
}
