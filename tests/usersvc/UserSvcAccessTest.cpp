// Strangers on loopback, each from an address of its own: names stay with their owners, guesses
// never lock the owner out, account creation and stored sizes are bounded.
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/AccountStore.h"
#include "usersvc/ClientAddress.h"
#include "usersvc/SoapRequestText.h"
#include "usersvc/UserServiceCore.h"
#include "usersvc/ZonePublisher.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
// Each Stranger call posts here; rawPost() is given the path explicitly together with the sending
// address.
const QByteArray Path = "/services/UserSoapSvc.dll/soap/IUserOperation";
// Compared with startsWith(), so the service may add more text after these words.
const QString Throttled = QStringLiteral("Too many failed attempts");

QByteArray intParam(const char *name, qint64 value)
{
    return QByteArray("<") + name + " xsi:type=\"xsd:int\">" + QByteArray::number(value) + "</" +
           name + ">";
}

// Escaping matters most for PutUserInfo, whose value is itself an XML document: it has to travel
// as text inside the envelope and not as child elements.
QByteArray textParam(const char *name, const QString &value)
{
    return QByteArray("<") + name + " xsi:type=\"xsd:string\">" + value.toHtmlEscaped().toUtf8() +
           "</" + name + ">";
}

// One client that sends from its own loopback address.
class Stranger
{
public:
    Stranger(quint16 port, const QString &from) : FPort(port), FFrom(from) {}

    // Keeps only the body. A refusal is recognised by the fault text in it, not by the HTTP
    // status.
    QByteArray call(const char *operation, const QByteArray &params) const
    {
        return rawPost(FPort, SoapRequestText(operation, params), Path, FFrom).body;
    }

    // The session's user id, 0 when refused; fault() tells why.
    qint32 logIn(const QString &key = QString())
    {
        // With the default argument RegKey goes out empty, which the tests use to create a new
        // account; a key signs in to an existing one.
        FLast = call("LogIn",
                     textParam("RegKey", key) + intParam("LangId", 0) + intParam("RanNum", RanNum));
        // A fault has no return element, so nothing matches and the id becomes 0. A body with
        // <return xsi:type="xsd:int">12</return> gives 12.
        static const QRegularExpression re(QStringLiteral("<return[^>]*>(-?\\d+)</return>"));
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(FLast));
        // A refused log-in also clears the id of an earlier one, so later calls of this Stranger
        // would send UserId 0.
        FUserId = m.hasMatch() ? m.captured(1).toInt() : 0;
        return FUserId;
    }

    // Empty when the call succeeded, the fault text otherwise.
    QString put(const QString &userInfo)
    {
        // The id from the last logIn() and the same RanNum go out together. Calling this before a
        // log-in sends UserId 0.
        FLast = call("PutUserInfo", intParam("UserId", FUserId) + intParam("RanNum", RanNum) +
                                        textParam("UserData", userInfo));
        return fault();
    }

    // For operations that take nothing but the session itself; the tests use it for LogOut and
    // KeepOnline. Returns the fault text, empty when there is none.
    QString session(const char *operation)
    {
        FLast = call(operation, intParam("UserId", FUserId) + intParam("RanNum", RanNum));
        return fault();
    }

    // Sends a security answer with a fixed change attached, so that the only thing that differs
    // between two calls is the answer. An empty result means it was accepted.
    QString answer(const QString &answer)
    {
        FLast = call("ModifySecuInfo", intParam("UserId", FUserId) + intParam("RanNum", RanNum) +
                                           textParam("Answer", answer) +
                                           "<SecuProperty>spQuestion</SecuProperty>" +
                                           textParam("NewStr", QStringLiteral("Q?")));
        return fault();
    }

    // Speaks of the latest call only, since each call replaces FLast. The text is taken as it
    // stands in the XML, without decoding entities, so expected texts must be written the same
    // way.
    QString fault() const
    {
        static const QRegularExpression re(QStringLiteral("<faultstring>(.*)</faultstring>"));
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(FLast));
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // LogIn sends this number and the later calls of the session repeat it. All Strangers share
    // it, so their sessions differ by user id.
    static constexpr qint32 RanNum = 5;

private:
    quint16 FPort;
    QHostAddress FFrom;
    // Body of the latest call, kept so that a test can ask fault() after logIn() has returned 0.
    QByteArray FLast;
    qint32 FUserId = 0;
};

// The smallest user data the tests store: a domain, a fixed mail address and optional record
// lists. Both arguments are filled in by one arg() call, so a percent sign inside the records is
// not taken for a placeholder.
QString document(const QString &domain, const QString &records = QString())
{
    return QStringLiteral("<UserInfo><Domain>%1</Domain><Email>s@mail.test</Email>%2</UserInfo>")
        .arg(domain, records);
}

QString hosts(int count, const QString &prefix = QStringLiteral("h"))
{
    QString list;
    for (int i = 0; i < count; ++i)
        list += QStringLiteral("<A><Name>%1%2</Name><TTL>60</TTL><IPv4>%3</IPv4></A>")
                    .arg(prefix)
                    .arg(i)
                    .arg(0x0200000a + i);
    return QStringLiteral("<As>") + list + QStringLiteral("</As>");
}

// Every row of the zone tables, for before-and-after comparisons.
QStringList zoneRows(const QString &path)
{
    QStringList rows;
    {
        // The inner block ends the life of the query and the handle before removeDatabase() runs;
        // Qt warns about a connection still in use otherwise.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("zone-read"));
        db.setDatabaseName(path);
        // A database that cannot be opened, or has no such tables yet, gives an empty list, just
        // like one without records.
        if (db.open()) {
            QSqlQuery q(db);
            // Each row becomes "zone name type content", the form the tests search for. Ordering
            // by record id makes two readings of an unchanged database compare equal.
            q.exec(QStringLiteral("SELECT d.name, r.name, r.type, r.content FROM records r"
                                  " JOIN domains d ON d.id = r.domain_id ORDER BY r.id"));
            while (q.next())
                rows.append(QStringList{q.value(0).toString(), q.value(1).toString(),
                                        q.value(2).toString(), q.value(3).toString()}
                                .join(u' '));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("zone-read"));
    return rows;
}

// Runs statements on a database file over a connection of its own. The ASSERT macros need a void
// function and leave only this one: after a failure the calling test goes on, already marked as
// failed.
void execOn(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("zone-write"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // One statement per list entry, because the SQLite driver refuses several in a single
        // exec().
        for (const QString &sql : statements)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("zone-write"));
}

// For the tests that read the zone database.
UserSvcHarness::Setup publishing()
{
    UserSvcHarness::Setup s;
    s.publish = true;
    return s;
}

// Creates an account directly in the core, past the SOAP log-in, and returns its registration key.
// Every account made here has the answer "Rex", which the test of wrong answers depends on.
QString addAccount(UserSvcHarness &harness, const QString &domain)
{
    QString key;
    // The lambda fills `key` by reference, so this relies on onService() having run it by the time
    // it returns.
    harness.onService([&](UserServiceCore &core) {
        key = core.addAccount(domain, QStringLiteral("owner@mail.test"), QString(),
                              QStringLiteral("Pet?"), QStringLiteral("Rex"));
    });
    return key;
}
} // namespace

// Records the zone rows, lets one stranger after another claim a name that is not free, and then
// compares the rows again. Both halves matter: the claim must be refused with the right reason,
// and neither Alice's records nor the hand-kept zone may change.
TEST(UserSvcAccessTest, TakeOversAreRefusedAndLeaveTheOwnersRecords)
{
    UserSvcHarness harness(publishing());
    const QString alice = addAccount(harness, QStringLiteral("alice.quillon.example"));
    // Needed for the claim on home.example.net, the parent of this domain. The key is not used.
    addAccount(harness, QStringLiteral("bob.home.example.net"));
    // A zone the operator keeps by hand in the same database.
    execOn(
        harness.zonesPath(),
        {QStringLiteral("INSERT INTO domains (name, type) VALUES ('hand.example.org', 'NATIVE')"),
         QStringLiteral("INSERT INTO records (domain_id, name, type, content, ttl)"
                        " SELECT id, name, 'SOA', 'ns.hand.example.org hm.hand.example.org 7"
                        " 10800 3600 604800 60', 60 FROM domains WHERE name ="
                        " 'hand.example.org'")});
    const auto svc = harness.client();
    const qint32 aliceId = svc->LogIn(alice, 0, 1);
    // Publishes www0.alice.quillon.example, the record the comparison at the end is about.
    svc->PutUserInfo(
        aliceId, 1,
        document(QStringLiteral("alice.quillon.example"), hosts(1, QStringLiteral("www"))));
    // The check that follows makes sure the snapshot holds Alice's record; two empty lists would
    // compare equal and prove nothing.
    const QStringList before = zoneRows(harness.zonesPath());
    ASSERT_TRUE(
        before.contains(QStringLiteral("quillon.example www0.alice.quillon.example A 10.0.0.2")))
        << before.join(u'\n').toStdString();

    // One row per reason for refusal, with neighbours on both sides of a taken name: below it,
    // above it, and the name itself in other letter case. The fault texts are compared whole, so a
    // changed wording in the service has to be changed here too.
    const struct
    {
        const char *domain;
        const char *fault;
    } cases[] = {
        {"www.alice.quillon.example", "The domain lies below another account's domain"},
        {"ALICE.quillon.example", "The domain is already registered"},
        {"home.example.net", "The domain lies above another account's domain"},
        {"quillon.example", "The domain is reserved by the service"},
        {"www.quillon.example", "The domain is reserved by the service"},
        {"pc.hostmaster.qdns.example", "The domain is reserved by the service"},
        {"ns1.quillon.example", "The domain is reserved by the service"},
        {"www.brevant.example", "The domain is reserved by the service"},
        {"example", "The domain needs at least two labels"},
        {"localhost", "The domain needs at least two labels"},
        {"co.uk", "The domain is a public suffix"},
        {"hand.example.org", "The domain touches a zone that the service does not manage"},
        {"www.hand.example.org", "The domain touches a zone that the service does not manage"},
        {"example.org", "The domain touches a zone that the service does not manage"},
        {"bad_name.quillon.example", "Invalid domain name"},
    };
    int n = 10;
    for (const auto &c : cases) {
        const QString from = QStringLiteral("127.0.0.%1").arg(n++);
        Stranger s(harness.port(), from);
        ASSERT_GT(s.logIn(), 0) << c.domain;
        // The claim carries two host records, so an accepted one would have something to publish.
        EXPECT_EQ(s.put(document(QString::fromLatin1(c.domain), hosts(2))),
                  QString::fromLatin1(c.fault))
            << c.domain;
        // The log-in has already created the account, so the row exists; what must be missing is
        // its user data.
        EXPECT_EQ(harness
                      .queryValue(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE"
                                                 " created_from = ? AND user_info <> ''"),
                                  {from})
                      .toInt(),
                  0)
            << c.domain << ": nothing stored";
    }
    // Alice's next heartbeat keeps her rows; the hand-made zone is untouched.
    svc->NotifyOnline(aliceId, 1, 0x0100007f, 80);
    // The session ends before the rows are read, so the comparison also covers what the log-out
    // does to the zone.
    svc->LogOut(aliceId, 1);
    QStringList after = zoneRows(harness.zonesPath());
    // Only rows that mention Alice are compared; other rows of the shared zone quillon.example are
    // left out.
    EXPECT_EQ(after.filter(QStringLiteral("alice")), before.filter(QStringLiteral("alice")));
    EXPECT_EQ(after.filter(QStringLiteral("hand.example.org")),
              before.filter(QStringLiteral("hand.example.org")));
}

// A domain outside the service's own zones is accepted and stored, but appears in the zone
// database only after approval. The test goes through the real command-line program for that step.
TEST(UserSvcAccessTest, OwnDomainWaitsForTheOperator)
{
    UserSvcHarness harness(publishing());
    Stranger s(harness.port(), QStringLiteral("127.0.0.9"));
    ASSERT_GT(s.logIn(), 0);
    EXPECT_EQ(s.put(document(QStringLiteral("mine.example.com"))), QString());
    EXPECT_TRUE(zoneRows(harness.zonesPath()).filter(QStringLiteral("mine.example.com")).isEmpty())
        << "stored, not served";

    // The operator's command, on the same database.
    QProcess approve;
    // QUILLON_BINARY_DIR has to be set in the test's environment. The program gets the same
    // account and zone databases as the harness, which is still running, so both processes work on
    // the same files.
    approve.start(QString::fromLocal8Bit(qgetenv("QUILLON_BINARY_DIR")) +
                      QStringLiteral("/usersvc/quillon-usersvc"),
                  {QStringLiteral("approve-domain"), QStringLiteral("--db"), harness.dbPath(),
                   QStringLiteral("--pdns"), QStringLiteral("sqlite:") + harness.zonesPath(),
                   QStringLiteral("--pdns-ns"), QStringLiteral("ns1.quillon.example"),
                   QStringLiteral("mine.example.com")});
    // False when the program does not start or takes longer than 30 seconds, so the exit code is
    // only read after a real run.
    ASSERT_TRUE(approve.waitForFinished(30000));
    EXPECT_EQ(approve.exitCode(), 0) << approve.readAllStandardError().constData();
    // The search text spans two columns, name and type. It matches "mine.example.com
    // mine.example.com SOA ...", the SOA row at the top of the new zone.
    EXPECT_FALSE(
        zoneRows(harness.zonesPath()).filter(QStringLiteral("mine.example.com SOA")).isEmpty());

    // A domain that no account holds must make the command fail visibly, with exit code 1, so that
    // a mistyped name is noticed.
    QProcess unknown;
    unknown.start(approve.program(), {QStringLiteral("revoke-domain"), QStringLiteral("--db"),
                                      harness.dbPath(), QStringLiteral("nobody.example.com")});
    ASSERT_TRUE(unknown.waitForFinished(30000));
    EXPECT_EQ(unknown.exitCode(), 1);
}

// Wrong keys and wrong answers slow down the address they come from, while the owner still gets
// in. The manual clock is never advanced here, so no success can be due to a delay that ran out.
TEST(UserSvcAccessTest, GuessesNeverKeepTheOwnerOut)
{
    UserSvcHarness harness;
    const QString key = addAccount(harness, QStringLiteral("owner.quillon.example"));
    // Keeps the account number and the dash and replaces the secret: "12-ABC" becomes "12-" and
    // twenty Zs. The guesses therefore count against the owner's own account.
    const QString wrong = key.left(key.indexOf(u'-') + 1) + QString(20, u'Z');
    // Default values, from which the loops below take their lengths; the harness is set up without
    // changing any limits.
    const ServiceLimits limits;
    const AccessLimits access;

    // The owner signed in from the shared address before.
    Stranger ownerAtNat(harness.port(), QStringLiteral("127.0.0.50"));
    ASSERT_GT(ownerAtNat.logIn(key), 0);
    // Bursts of wrong keys: from three addresses at the account, and from the shared address at
    // many accounts, until that address as a whole is slowed.
    for (const char *from : {"127.0.0.21", "127.0.0.22", "127.0.0.23"}) {
        // Each address goes past the free attempts on its own, and only the last reply is
        // examined.
        Stranger s(harness.port(), QString::fromLatin1(from));
        for (int i = 0; i < limits.freeAttempts + 3; ++i)
            s.logIn(wrong);
        EXPECT_TRUE(s.fault().startsWith(Throttled)) << from;
    }
    // A second client behind the owner's address, as with several users behind one router.
    Stranger neighbour(harness.port(), QStringLiteral("127.0.0.50"));
    // One attempt more than the address has free. Each key names another account number, 1000,
    // 1001 and so on, so it is the count of the address that runs out and not that of a single
    // account.
    for (int i = 0; i <= access.addressFreeAttempts; ++i)
        neighbour.logIn(QStringLiteral("%1-%2").arg(1000 + i).arg(QString(20, u'Z')));
    EXPECT_TRUE(neighbour.fault().startsWith(Throttled));

    // No time passes: the right key signs in from a fresh address and from the owner's own.
    Stranger owner(harness.port(), QStringLiteral("127.0.0.60"));
    EXPECT_GT(owner.logIn(key), 0) << owner.fault().toStdString();
    // The harder case: the address was refused just above, yet the owner's right key still works
    // from it.
    EXPECT_GT(ownerAtNat.logIn(key), 0) << ownerAtNat.fault().toStdString();

    // The same for answers: wrong ones from one address leave another address's right one.
    Stranger guesser(harness.port(), QStringLiteral("127.0.0.61"));
    // The guesser holds a valid session on the same account, so its calls get as far as the check
    // of the answer.
    ASSERT_GT(guesser.logIn(key), 0);
    for (int i = 0; i <= limits.freeAttempts; ++i)
        guesser.answer(QStringLiteral("Fido"));
    EXPECT_TRUE(guesser.fault().startsWith(Throttled));
    EXPECT_EQ(owner.answer(QStringLiteral("Rex")), QString());
}

// Runs through three limits in turn: unfinished accounts per address, new accounts per address in
// an hour, and new accounts from all addresses in an hour. The order of the steps decides which
// limit is met, so each refusal has one possible cause.
TEST(UserSvcAccessTest, AccountCreationStopsAtItsLimits)
{
    // Small values keep the sequence short: 2 unfinished and 3 new accounts per address, 5 in all.
    UserSvcHarness::Setup setup;
    setup.access.unfinishedPerAddress = 2;
    setup.access.anonymousPerAddress = 3;
    setup.access.anonymousTotal = 5;
    UserSvcHarness harness(setup);
    // Both limits per address answer with this text, so the test tells them apart by the state it
    // has built up.
    const QString perAddress =
        QStringLiteral("Too many new accounts from this address; try again later");
    const auto finish = [](Stranger &s, const QString &domain) {
        // Its key is mailed when the creating session ends with a domain and an address.
        EXPECT_EQ(s.put(document(domain)), QString());
        // Has to follow the put: the account counts as finished only when the session ends with
        // the data in place.
        EXPECT_EQ(s.session("LogOut"), QString());
    };

    const QString shared = QStringLiteral("127.0.0.30");
    Stranger a1(harness.port(), shared), a2(harness.port(), shared), a3(harness.port(), shared);
    EXPECT_GT(a1.logIn(), 0);
    EXPECT_GT(a2.logIn(), 0);
    EXPECT_EQ(a3.logIn(), 0) << "two unfinished accounts are the most";
    EXPECT_EQ(a3.fault(), perAddress);
    // Brings the unfinished accounts of the address from two down to one, so the next log-in is
    // its third account of the hour.
    finish(a1, QStringLiteral("first.quillon.example"));
    EXPECT_GT(a3.logIn(), 0) << "a finished account frees a place";
    // Leaves a2 as the only unfinished account. The refusal of a4 can then come only from the
    // limit of three in the hour.
    finish(a3, QStringLiteral("third.quillon.example"));
    Stranger a4(harness.port(), shared);
    EXPECT_EQ(a4.logIn(), 0) << "three in the hour are the most";
    EXPECT_EQ(a4.fault(), perAddress);
    // One mail each for a1 and a3; a2 never finished.
    EXPECT_EQ(harness.takeNewMails().size(), 2);

    // Other addresses go on until the total for the hour.
    Stranger b(harness.port(), QStringLiteral("127.0.0.31"));
    // The fourth account in all. The refused attempts of a3 and a4 do not count, or the total of
    // five would be used up already.
    EXPECT_GT(b.logIn(), 0);
    Stranger c(harness.port(), QStringLiteral("127.0.0.32"));
    EXPECT_GT(c.logIn(), 0);
    Stranger d(harness.port(), QStringLiteral("127.0.0.33"));
    // Would be the sixth account. This address has made none so far, so only the total can refuse
    // it.
    EXPECT_EQ(d.logIn(), 0);
    EXPECT_EQ(d.fault(), QStringLiteral("Too many new accounts; try again later"));
    harness.clock().advance(3600);
    EXPECT_GT(d.logIn(), 0) << "an hour later";
}

// An account that never finishes must not hold a name for good, even when its session is kept
// alive.
TEST(UserSvcAccessTest, UnfinishedAccountExpiresAndFreesItsDomain)
{
    UserSvcHarness harness(publishing());
    Stranger squatter(harness.port(), QStringLiteral("127.0.0.40"));
    ASSERT_GT(squatter.logIn(), 0);
    // A name below quillon.example is published at once, without the approval that an outside
    // domain needs.
    ASSERT_EQ(squatter.put(document(QStringLiteral("wanted.quillon.example"))), QString());
    ASSERT_FALSE(zoneRows(harness.zonesPath()).filter(QStringLiteral("wanted")).isEmpty());

    // Kept alive, but never finished.
    const AccessLimits access;
    // Runs one step past the lifetime. With a lifetime of 1800 the steps are waited = 0, 600, 1200
    // and 1800, which advances the clock by 2400 seconds.
    for (qint64 waited = 0; waited <= access.unfinishedLifetimeSecs; waited += 600) {
        harness.clock().advance(600);
        // Keeps silence from being the reason for the expiry. The result is not checked, since the
        // last call falls after the lifetime has passed.
        squatter.session("KeepOnline");
    }
    // The clean-up is called directly, so the test does not wait for the service to do it by
    // itself.
    harness.onService([](UserServiceCore &core) { core.expireSessions(); });
    EXPECT_TRUE(zoneRows(harness.zonesPath()).filter(QStringLiteral("wanted")).isEmpty());
    Stranger owner(harness.port(), QStringLiteral("127.0.0.41"));
    ASSERT_GT(owner.logIn(), 0);
    // Success shows that the name is free in the account table as well, not only gone from the
    // zone.
    EXPECT_EQ(owner.put(document(QStringLiteral("wanted.quillon.example"))), QString());
}

// Stores a document exactly at the limit, then sends three that exceed it in different ways. Each
// must be refused as a whole and leave the first one in place.
TEST(UserSvcAccessTest, OversizedUserInfoIsRefusedAndNothingStored)
{
    UserSvcHarness harness;
    const QString key = addAccount(harness, QStringLiteral("big.quillon.example"));
    Stranger s(harness.port(), QStringLiteral("127.0.0.70"));
    ASSERT_GT(s.logIn(key), 0);
    const QString domain = QStringLiteral("big.quillon.example");
    // The highest permitted number must still be accepted.
    ASSERT_EQ(s.put(document(domain, hosts(AccessLimits().recordsPerKind))), QString());
    // No WHERE clause is needed, because this database holds a single account.
    const QString stored =
        harness.queryValue(QStringLiteral("SELECT user_info FROM accounts")).toString();

    // The loop includes its upper bound, so it makes one alias more than is permitted: c0 to c100
    // for a limit of 100.
    QString aliases;
    for (int i = 0; i <= AccessLimits().recordsPerKind; ++i)
        aliases +=
            QStringLiteral("<CName><Name>c%1</Name><Host>x.example.net</Host></CName>").arg(i);
    // The texts spell out the limits 100 and 65536, so they need an update when those defaults
    // change. The description stays within the record limits and fails on size alone: 70000
    // characters of one byte each.
    const struct
    {
        const char *name;
        QString userInfo;
        const char *fault;
    } cases[] = {
        {"one A record too many", document(domain, hosts(AccessLimits().recordsPerKind + 1)),
         "Too many A records: at most 100 are kept; nothing was stored"},
        {"aliases",
         document(domain, QStringLiteral("<CNames>") + aliases + QStringLiteral("</CNames>")),
         "Too many CNAME records: at most 100 are kept; nothing was stored"},
        {"a long description",
         document(domain,
                  QStringLiteral("<Description>%1</Description>").arg(QString(70000, u'd'))),
         "The user data is larger than 65536 bytes; nothing was stored"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(s.put(c.userInfo), QString::fromLatin1(c.fault)) << c.name;
        // Compared after every case, so a partly stored document is caught at the case that caused
        // it.
        EXPECT_EQ(harness.queryValue(QStringLiteral("SELECT user_info FROM accounts")).toString(),
                  stored)
            << c.name;
    }
}

TEST(UserSvcAccessTest, PublishedAddressIsTheOneTheServiceSees)
{
    // Without a trusted proxy a forwarded address is not believed.
    for (const bool trusted : {false, true}) {
        // A fresh service for each pass, since the trusted proxies are part of its set-up.
        UserSvcHarness::Setup setup;
        if (trusted)
            setup.trustedProxies = QStringLiteral("127.0.0.0/8");
        UserSvcHarness harness(setup);
        const QString key = addAccount(harness, QStringLiteral("seen.quillon.example"));
        const qint32 id = harness.client()->LogIn(key, 0, 3);
        // The call carries a forwarded address, while the connection itself comes from 127.0.0.1.
        ASSERT_EQ(harness.notifyOnline(id, 3, QStringLiteral("203.0.113.9")), 200);
        // With loopback trusted the forwarded address is stored, otherwise the address of the
        // connection.
        EXPECT_EQ(
            harness.queryValue(QStringLiteral("SELECT seen_address FROM accounts")).toString(),
            trusted ? QStringLiteral("203.0.113.9") : QStringLiteral("127.0.0.1"));
        EXPECT_EQ(
            harness.queryValue(QStringLiteral("SELECT online_address FROM accounts")).toString(),
            QStringLiteral("192.168.1.10"))
            << "the reported address is kept";
    }
}

// Checks the address rules without a running service: who counts as the client of a connection,
// and which addresses share one bucket.
TEST(UserSvcAccessTest, ClientAddressAndItsBucket)
{
    QList<QPair<QHostAddress, int>> proxies;
    // A list may mix ranges with single addresses, and blanks after the comma are accepted. A host
    // name is refused.
    ASSERT_TRUE(ClientAddress::parseProxies(QStringLiteral("10.0.0.0/8, ::1"), &proxies));
    ASSERT_FALSE(ClientAddress::parseProxies(QStringLiteral("proxy.example"), &proxies));
    // Uses the list from the first call, so this relies on the failed parse leaving it as it was.
    const ClientAddress clients(proxies);
    const struct
    {
        const char *peer;
        const char *forwarded;
        const char *client;
    } cases[] = {
        {"192.0.2.1", "203.0.113.5", "192.0.2.1"},
        {"10.1.1.1", "203.0.113.5", "203.0.113.5"},
        {"10.1.1.1", "198.51.100.1, 203.0.113.5, 10.2.2.2", "203.0.113.5"},
        {"::ffff:10.1.1.1", "[2001:db8::7]", "2001:db8::7"},
        {"::1", "not an address", "::1"},
        {"10.1.1.1", "", "10.1.1.1"},
        {"::ffff:192.0.2.8", "203.0.113.5", "192.0.2.8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            clients.resolve(QHostAddress(QString::fromLatin1(c.peer)), c.forwarded).toString(),
            QString::fromLatin1(c.client))
            << c.peer << " / " << c.forwarded;

    // The first four groups decide. These two share 2001:db8:1:2 and so one bucket, while the next
    // pair differs in the fourth group.
    EXPECT_EQ(ClientAddress::bucketOf(QStringLiteral("2001:db8:1:2:aaaa::1")),
              ClientAddress::bucketOf(QStringLiteral("2001:db8:1:2:bbbb::9")));
    EXPECT_NE(ClientAddress::bucketOf(QStringLiteral("2001:db8:1:2::1")),
              ClientAddress::bucketOf(QStringLiteral("2001:db8:1:3::1")));
    EXPECT_EQ(ClientAddress::bucketOf(QStringLiteral("::ffff:192.0.2.8")),
              QStringLiteral("192.0.2.8"));
}

// Opens a database whose table has no columns for the seen address or the approved domain, so
// open() has to supply both without losing the row.
TEST(UserSvcAccessTest, OlderDatabaseOpensWithItsAccounts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite"));
    execOn(path,
           {QStringLiteral(
                "CREATE TABLE accounts (sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
                " secret TEXT NOT NULL, domain TEXT COLLATE NOCASE UNIQUE,"
                " email TEXT NOT NULL DEFAULT '', user_name TEXT NOT NULL DEFAULT '',"
                " question TEXT NOT NULL DEFAULT '', answer TEXT NOT NULL DEFAULT '',"
                " user_info TEXT NOT NULL DEFAULT '', language INTEGER NOT NULL DEFAULT 0,"
                " online_address TEXT NOT NULL DEFAULT '',"
                " online_port INTEGER NOT NULL DEFAULT 0,"
                " last_report INTEGER NOT NULL DEFAULT 0, online INTEGER NOT NULL DEFAULT 0,"
                " key_pending INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("INSERT INTO accounts (secret, domain, email, online_address)"
                           " VALUES ('S3CRET', 'old.quillon.example', 'o@x.test', '192.0.2.3')")});
    AccountStore store;
    store.open(path);
    const std::optional<Account> a = store.findByDomain(QStringLiteral("old.quillon.example"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->secret, QStringLiteral("S3CRET"));
    EXPECT_EQ(a->onlineAddress, QStringLiteral("192.0.2.3"));
    EXPECT_TRUE(a->seenAddress.isEmpty());
    EXPECT_EQ(a->approvedDomain, a->domain) << "a domain served before stays served";
    // Writes and reads back the seen address, to show that the added column works for updates too.
    store.setOnline(a->sequence, QStringLiteral("192.0.2.4"), 1, 2, QStringLiteral("198.51.100.4"));
    EXPECT_EQ(store.find(a->sequence)->seenAddress, QStringLiteral("198.51.100.4"));
}

// A parent zone that somebody else made must stop open() with a fault instead of being taken over.
TEST(UserSvcAccessTest, HandMadeFreeParentZoneStopsTheStart)
{
    QTemporaryDir dir;
    ManualClock clock;
    PublishSettings settings = UserSvcHarness::Setup::defaultPublish();
    settings.target = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("zones.sqlite"));
    settings.freeDomains = {QStringLiteral("quillon.example")};
    {
        // The first publisher creates the tables; its block ends before another connection writes
        // to the file.
        ZonePublisher first(settings, clock);
        first.open();
    }
    execOn(dir.filePath(QStringLiteral("zones.sqlite")),
           {QStringLiteral("INSERT INTO domains (name, type) VALUES ('qdns.example', 'NATIVE')")});
    // Only now is the hand-made zone named as a free domain, so the second open() finds it already
    // there.
    settings.freeDomains.append(QStringLiteral("qdns.example"));
    ZonePublisher second(settings, clock);
    EXPECT_EQ(
        faultOf([&] { second.open(); }),
        QStringLiteral("The zone qdns.example was not made by the service; it is left alone"));
}
