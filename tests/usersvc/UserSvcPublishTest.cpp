// Publication: the service's rows, read by a real DNS server on loopback and asked with dig.
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/PdnsServer.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/UserServiceCore.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Builds one entry for the document's As list. The address goes in as the decimal text of its
// packed form, and the name goes in unescaped, so it must hold no XML markup.
QString hostItem(const QString &name, int ttl, const QString &address)
{
    return QStringLiteral("<A><Name>%1</Name><TTL>%2</TTL><IPv4>%3</IPv4></A>")
        .arg(name)
        .arg(ttl)
        .arg(PackedIpv4::fromDotted(address));
}

// The owner name is relative, as in "ftp", while the one caller gives the target as a full name.
QString aliasItem(const QString &name, int ttl, const QString &host)
{
    return QStringLiteral("<CName><Name>%1</Name><TTL>%2</TTL><Host>%3</Host></CName>")
        .arg(name)
        .arg(ttl)
        .arg(host);
}

// An empty name puts the record on the account's own domain. The DNS answer shows preference and
// exchange joined, so 5 and mail.example.net read back as "5 mail.example.net".
QString mxItem(const QString &name, int ttl, const QString &exchange, int preference)
{
    return QStringLiteral("<MX><Name>%1</Name><TTL>%2</TTL><NameExchange>%3</NameExchange>"
                          "<Preference>%4</Preference></MX>")
        .arg(name)
        .arg(ttl)
        .arg(exchange)
        .arg(preference);
}

// Settings for the fixture's harness. They are passed to its constructor, so they are fixed before
// any test body runs.
UserSvcHarness::Setup publishing()
{
    UserSvcHarness::Setup s;
    s.publish = true;
    s.web = true;
    // The test's requests stand for clients behind a proxy on 127.0.0.1.
    s.trustedProxies = QStringLiteral("127.0.0.1");
    return s;
}

// Reads the zone's serial from its SOA answer. The content is space-separated with the serial
// third, so "ns host 7 ..." gives 7. A zone without an SOA gives -1, which the tests use as the
// sign that the zone does not exist.
qint64 serialOf(const PdnsServer &dns, const QString &zone)
{
    const QList<PdnsServer::Answer> soa = dns.ask(zone, QStringLiteral("SOA"));
    return soa.isEmpty() ? -1 : soa.first().content.split(u' ').value(2).toLongLong();
}

// Each test gets its own service and its own DNS server, joined only by the SQLite zone file: the
// service writes rows there and the server answers from them. Tests change state through svc or
// the core and judge the result by DNS answers alone, never by reading the rows themselves.
class UserSvcPublishTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here also keeps the test body from running, so no test meets a null dns.
        const QString absent = PdnsServer::missing();
        if (!absent.isEmpty())
            GTEST_SKIP() << "not installed: " << absent.toStdString();
        // The server opens the very file the service publishes to, so a change needs no transfer
        // or reload step in the tests.
        dns = std::make_unique<PdnsServer>(
            QStringList{QStringLiteral("launch=gsqlite3"),
                        QStringLiteral("gsqlite3-database=") + harness.zonesPath()});
        ASSERT_TRUE(dns->waitReady(QStringLiteral("quillon.example"))) << dns->log().toStdString();
    }

    // Creates the account as an operator would, directly on the core. The key is filled in by the
    // lambda, so this relies on onService returning only after the work has run.
    QString addAccount(const QString &domain)
    {
        QString key;
        harness.onService([&](UserServiceCore &core) {
            key =
                core.addAccount(domain, QStringLiteral("owner@example.test"), QStringLiteral("Ada"),
                                QStringLiteral("Pet?"), QStringLiteral("Rex"));
        });
        return key;
    }

    // Signs in, lets edit change the stored document and sends it back; returns the user id.
    qint32 signInAndPut(const QString &key, const std::function<QString(QString)> &edit)
    {
        // The id and RanNum together name the session in each later call. The document is fetched
        // and sent back whole, so elements that edit leaves alone return as they came.
        const qint32 id = svc->LogIn(key, Lang, RanNum);
        svc->PutUserInfo(id, RanNum, edit(svc->GetUserInfo(id, RanNum)));
        return id;
    }

    // Gives an empty list when the name has no A record, so comparing with a one-item list also
    // proves that no second address is left.
    QStringList a(const QString &name) const { return dns->contents(name, QStringLiteral("A")); }

    // Must stay first: members are initialised in this order, and svc asks the harness for its
    // client. Destruction runs the other way, so the DNS server goes before the service whose file
    // it reads.
    UserSvcHarness harness{publishing()};
    std::unique_ptr<IUserOperation> svc = harness.client();
    std::unique_ptr<PdnsServer> dns;
};
} // namespace

TEST_F(UserSvcPublishTest, MainRecordFollowsSignInSignOutAndExpiry)
{
    const QString demo = QStringLiteral("demo.quillon.example");
    const QString key = addAccount(demo);
    // Offline page until the owner chooses otherwise: the service's own web address.
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("127.0.0.80")});

    const qint32 id = signInAndPut(key, [](QString doc) {
        doc = withElement(doc, QStringLiteral("OfflineType"), QStringLiteral("21"));
        doc = withElement(doc, QStringLiteral("OfflineIP"),
                          QString::number(PackedIpv4::fromDotted(QStringLiteral("192.0.2.9"))));
        return withElement(doc, QStringLiteral("TTL"), QStringLiteral("120"));
    });
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("192.0.2.9")}) << "signed in, no address yet";
    // The name lies inside the free domain's zone, so it is that zone's serial that has to grow
    // when the record changes.
    const qint64 before = serialOf(*dns, QStringLiteral("quillon.example"));

    ASSERT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("203.0.113.7")), 200);
    // Asks for full answers rather than contents, because the TTL is checked too. The size is
    // asserted first so that indexing an empty list cannot crash the test.
    const QList<PdnsServer::Answer> online = dns->ask(demo, QStringLiteral("A"));
    ASSERT_EQ(online.size(), 1);
    EXPECT_EQ(online[0].content, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(online[0].ttl, 120) << "the domain's TTL";
    EXPECT_GT(serialOf(*dns, QStringLiteral("quillon.example")), before);

    // A heartbeat from a new address moves the record; the old one is gone.
    ASSERT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("203.0.113.8")), 200);
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("203.0.113.8")});

    // Signing out brings back the owner's offline address, not the service's web address.
    svc->LogOut(id, RanNum);
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("192.0.2.9")}) << "after LogOut";

    // The earlier session ended with LogOut, so the expiry part needs a new one with its own id.
    const qint32 again = svc->LogIn(key, Lang, RanNum);
    ASSERT_EQ(harness.notifyOnline(again, RanNum, QStringLiteral("203.0.113.9")), 200);
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("203.0.113.9")});
    // One past the lifetime makes the session overdue, and the sweep is called directly, so the
    // expiry happens without any real waiting.
    harness.clock().advance(SessionTable::Lifetime + 1);
    harness.onService([](UserServiceCore &core) { core.expireSessions(); });
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("192.0.2.9")}) << "after the session expired";
}

// A steady heartbeat leaves the zone rows alone, but not when the last publication failed.
TEST_F(UserSvcPublishTest, FailedPublicationIsRepairedByTheNextHeartbeat)
{
    const QString demo = QStringLiteral("repair.quillon.example");
    // Sets the baseline 203.0.113.7. The later checks mean something only if this first
    // publication worked, hence the assertions.
    const qint32 id = svc->LogIn(addAccount(demo), Lang, RanNum);
    ASSERT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("203.0.113.7")), 200);
    ASSERT_EQ(a(demo), QStringList{QStringLiteral("203.0.113.7")});

    {
        // Another writer holds the zone file until the service gives up waiting.
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                      QStringLiteral("zone-lock"));
        lock.setDatabaseName(harness.zonesPath());
        ASSERT_TRUE(lock.open());
        QSqlQuery q(lock);
        // Takes SQLite's write lock at once, without changing a row. The service's publication
        // then cannot start writing, and the heartbeat reports this as status 500.
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        EXPECT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("203.0.113.8")), 500);
        q.exec(QStringLiteral("ROLLBACK"));
        // The query and the connection handle must both be gone before removeDatabase, which is
        // why they live in their own block.
        q.finish();
        lock.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("zone-lock"));
    // The failed attempt left the earlier row whole: still .7, neither missing nor .8.
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("203.0.113.7")});

    // The same report again: nothing new to store, yet the failed publication is made now.
    ASSERT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("203.0.113.8")), 200);
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("203.0.113.8")});
    // A third identical report finds nothing to repair, and the record stays as it is.
    ASSERT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("203.0.113.8")), 200);
    EXPECT_EQ(a(demo), QStringList{QStringLiteral("203.0.113.8")});
}

TEST_F(UserSvcPublishTest, OnlineChoicesPickTheAddress)
{
    const QString demo = QStringLiteral("pick.quillon.example");
    const QString key = addAccount(demo);
    struct Case
    {
        const char *type;
        const char *expected;
    } cases[] = {{"11", "198.51.100.1"},
                 {"12", "198.51.100.77"},
                 {"13", "127.0.0.80"},
                 {"14", "127.0.0.80"}};
    for (const Case &c : cases) {
        // The fixed address is set in each case, so types 11, 13 and 14 also show that it is
        // ignored unless chosen. Capturing c by reference works because edit runs before
        // signInAndPut returns.
        const qint32 id = signInAndPut(key, [&c](QString doc) {
            doc = withElement(doc, QStringLiteral("OnlineType"), QString::fromLatin1(c.type));
            return withElement(
                doc, QStringLiteral("OnlineFixedIP"),
                QString::number(PackedIpv4::fromDotted(QStringLiteral("198.51.100.77"))));
        });
        // The choice is stored before the report, so the report is published under it. Signing out
        // at the end lets the next case begin with a fresh session on the same account.
        ASSERT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("198.51.100.1")), 200);
        EXPECT_EQ(a(demo), QStringList{QString::fromLatin1(c.expected)}) << "OnlineType " << c.type;
        svc->LogOut(id, RanNum);
    }
}

TEST_F(UserSvcPublishTest, RecordsAppearWithTheirTtlsAndGoWhenDeleted)
{
    const QString demo = QStringLiteral("rr.quillon.example");
    const QString key = addAccount(demo);
    // Returns an edit function for a given set of lists. The inner lambda copies the three
    // strings, since the outer one's parameters are gone by the time it is called.
    const auto records = [](const QString &hosts, const QString &aliases, const QString &mx) {
        return [=](QString doc) {
            // Each list is replaced as a whole, so an empty string removes its records.
            doc = withElement(doc, QStringLiteral("As"), hosts);
            doc = withElement(doc, QStringLiteral("CNames"), aliases);
            return withElement(doc, QStringLiteral("MXs"), mx);
        };
    };
    // The three TTLs differ (600, 1800, 3600), so a TTL taken from another record or from the
    // domain would show.
    const qint32 id = signInAndPut(
        key,
        records(hostItem(QStringLiteral("www"), 600, QStringLiteral("192.0.2.10")),
                aliasItem(QStringLiteral("ftp"), 1800, QStringLiteral("www.rr.quillon.example")),
                mxItem(QString(), 3600, QStringLiteral("mail.example.net"), 5)));

    const QList<PdnsServer::Answer> host =
        dns->ask(QStringLiteral("www.") + demo, QStringLiteral("A"));
    ASSERT_EQ(host.size(), 1);
    EXPECT_EQ(host[0].content, QStringLiteral("192.0.2.10"));
    EXPECT_EQ(host[0].ttl, 600);
    const QList<PdnsServer::Answer> alias =
        dns->ask(QStringLiteral("ftp.") + demo, QStringLiteral("CNAME"));
    ASSERT_EQ(alias.size(), 1);
    EXPECT_EQ(alias[0].content, QStringLiteral("www.rr.quillon.example"));
    EXPECT_EQ(alias[0].ttl, 1800);
    const QList<PdnsServer::Answer> mx = dns->ask(demo, QStringLiteral("MX"));
    ASSERT_EQ(mx.size(), 1);
    EXPECT_EQ(mx[0].content, QStringLiteral("5 mail.example.net"));
    EXPECT_EQ(mx[0].ttl, 3600);

    // The next document drops the alias: it disappears, the others stay.
    svc->PutUserInfo(id, RanNum,
                     records(hostItem(QStringLiteral("www"), 600, QStringLiteral("192.0.2.10")),
                             QString(),
                             mxItem(QString(), 3600, QStringLiteral("mail.example.net"), 5))(
                         svc->GetUserInfo(id, RanNum)));
    // PutUserInfo replaces the published set: the alias missing from the new document is
    // withdrawn, not merely left without updates.
    EXPECT_TRUE(dns->ask(QStringLiteral("ftp.") + demo, QStringLiteral("CNAME")).isEmpty());
    EXPECT_EQ(a(QStringLiteral("www.") + demo), QStringList{QStringLiteral("192.0.2.10")});
    EXPECT_EQ(dns->contents(demo, QStringLiteral("MX")),
              QStringList{QStringLiteral("5 mail.example.net")});
}

TEST_F(UserSvcPublishTest, RecordsStayUnderTheirOwnAccountsDomain)
{
    // The child's domain is also a possible host name of the parent, so both accounts could lay
    // claim to the same DNS name.
    const QString parentKey = addAccount(QStringLiteral("family.quillon.example"));
    const QString childKey = addAccount(QStringLiteral("kid.family.quillon.example"));
    // The parent claims the child's name and a name that reaches out of its domain.
    const qint32 parent = signInAndPut(parentKey, [](QString doc) {
        return withElement(doc, QStringLiteral("As"),
                           hostItem(QStringLiteral("kid"), 60, QStringLiteral("192.0.2.66")) +
                               hostItem(QStringLiteral("www.other.quillon.example."), 60,
                                        QStringLiteral("192.0.2.67")) +
                               hostItem(QStringLiteral("pc"), 60, QStringLiteral("192.0.2.68")));
    });
    // The parent is offline from here on, and its host records are still expected below: only the
    // main record follows the session.
    svc->LogOut(parent, RanNum);
    const qint32 child = svc->LogIn(childKey, Lang, RanNum);
    ASSERT_EQ(harness.notifyOnline(child, RanNum, QStringLiteral("198.51.100.5")), 200);

    EXPECT_EQ(a(QStringLiteral("kid.family.quillon.example")),
              QStringList{QStringLiteral("198.51.100.5")});
    EXPECT_TRUE(a(QStringLiteral("www.other.quillon.example")).isEmpty());
    // The trailing dot does not make the name absolute. It is dropped and the account's domain is
    // appended.
    EXPECT_EQ(a(QStringLiteral("www.other.quillon.example.family.quillon.example")),
              QStringList{QStringLiteral("192.0.2.67")})
        << "a name is always taken under the account's own domain";
    // The ordinary host shows that one refused name does not take the parent's other records with
    // it.
    EXPECT_EQ(a(QStringLiteral("pc.family.quillon.example")),
              QStringList{QStringLiteral("192.0.2.68")});
}

TEST_F(UserSvcPublishTest, OwnDomainIsAZoneOfItsOwnAndMovesWithTheDomain)
{
    // This domain lies outside the free domain, so it gets its own zone with NS and SOA. Added by
    // the operator, it is published without the approval that a client's change needs below.
    const QString key = addAccount(QStringLiteral("home.example.org"));
    EXPECT_EQ(dns->contents(QStringLiteral("home.example.org"), QStringLiteral("NS")),
              QStringList{QStringLiteral("ns1.quillon.example")});
    const qint64 serial = serialOf(*dns, QStringLiteral("home.example.org"));
    EXPECT_GT(serial, 0);

    // The change withdraws the old zone at once, so until approval the account has no published
    // zone at all.
    const qint32 id = signInAndPut(key, [](QString doc) {
        return withElement(doc, QStringLiteral("Domain"), QStringLiteral("moved.example.net"));
    });
    EXPECT_EQ(serialOf(*dns, QStringLiteral("home.example.org")), -1) << "the old zone is gone";
    EXPECT_EQ(serialOf(*dns, QStringLiteral("moved.example.net")), -1)
        << "a new own domain waits for the operator";
    bool approved = false;
    harness.onService([&approved](UserServiceCore &core) {
        approved = core.approveDomain(QStringLiteral("moved.example.net"), true);
    });
    EXPECT_TRUE(approved);
    // No online report has come yet, so approval publishes the offline default. The session
    // outlives the change of domain, and the same id can report next.
    EXPECT_EQ(a(QStringLiteral("moved.example.net")), QStringList{QStringLiteral("127.0.0.80")});
    ASSERT_EQ(harness.notifyOnline(id, RanNum, QStringLiteral("198.51.100.9")), 200);
    EXPECT_EQ(a(QStringLiteral("moved.example.net")), QStringList{QStringLiteral("198.51.100.9")});

    // Withdrawing approval removes the whole zone, even though the account is online at this
    // moment.
    harness.onService([](UserServiceCore &core) {
        core.approveDomain(QStringLiteral("moved.example.net"), false);
    });
    EXPECT_EQ(serialOf(*dns, QStringLiteral("moved.example.net")), -1) << "revoked";
}
