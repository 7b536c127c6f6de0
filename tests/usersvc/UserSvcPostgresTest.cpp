// The same publication into PostgreSQL, read by the DNS server's PostgreSQL backend.
#include "host/soap/IUserOperation.h"
#include "tests/usersvc/PdnsServer.h"
#include "tests/usersvc/PostgresCluster.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/UserServiceCore.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

// Checks publication end to end: the service writes an account's records into a temporary
// PostgreSQL cluster, and a real DNS server reads them back through its own PostgreSQL backend.
// The test is skipped with a list from missingParts when something is not installed. The cluster
// has to start first, because both the harness and the DNS server are configured from it. After
// that the test edits, signs on and signs out as a client and compares DNS answers.
QString missingParts()
{
    QStringList absent;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        absent << QStringLiteral("Qt's PostgreSQL driver (libqt6sql6-psql)");
    // The backend is a plugin file, looked for in the Debian multiarch directory for x86-64 and in
    // the plain library directory.
    if (!QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/pdns/libgpgsqlbackend.so")) &&
        !QFile::exists(QStringLiteral("/usr/lib/pdns/libgpgsqlbackend.so")))
        absent << QStringLiteral("pdns-backend-pgsql");
    for (const QString &m : {PdnsServer::missing(), PostgresCluster::missing()})
        if (!m.isEmpty())
            absent << m;
    return absent.join(QStringLiteral(", "));
}

// Called once the cluster runs, so the connection text describes a live server.
UserSvcHarness::Setup intoPostgres(const PostgresCluster &cluster)
{
    UserSvcHarness::Setup s;
    s.publish = true;
    s.zones.target = QStringLiteral("postgresql:") + cluster.conninfo();
    return s;
}
} // namespace

TEST(UserSvcPostgresTest, AccountsPublishIntoPostgresql)
{
    const QString absent = missingParts();
    if (!absent.isEmpty())
        GTEST_SKIP() << "not installed: " << absent.toStdString();
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.start()) << cluster.error().toStdString();
    UserSvcHarness harness(intoPostgres(cluster));
    PdnsServer dns({QStringLiteral("launch=gpgsql"), QStringLiteral("gpgsql-host=127.0.0.1"),
                    QStringLiteral("gpgsql-port=%1").arg(cluster.port()),
                    QStringLiteral("gpgsql-dbname=postgres"),
                    QStringLiteral("gpgsql-user=") + PostgresCluster::user()});
    // No query counts until the server answers for the parent zone.
    ASSERT_TRUE(dns.waitReady(QStringLiteral("quillon.example"))) << dns.log().toStdString();

    QString key;
    // The key is captured by reference and used by LogIn right after, so this relies on onService
    // returning only when the callback has run.
    harness.onService([&key](UserServiceCore &core) {
        key = core.addAccount(QStringLiteral("Pg.Quillon.Example"), QStringLiteral("o@mail.test"),
                              QString(), QString(), QString());
    });
    const auto svc = harness.client();
    const qint32 id = svc->LogIn(key, 0, RanNum);
    QString doc = svc->GetUserInfo(id, RanNum);
    // Matches the address list both as an empty element and with content; the lazy .*? ends at the
    // first closing tag.
    doc.replace(QRegularExpression(QStringLiteral("<As ?/>|<As>.*?</As>")),
                QStringLiteral("<As><A><Name>www</Name><TTL>600</TTL><IPv4>%1</IPv4></A></As>")
                    .arg(PackedIpv4::fromDotted(QStringLiteral("192.0.2.44"))));
    svc->PutUserInfo(id, RanNum, doc);
    // Reports an address that differs from the one the connection comes from, so the next check
    // can tell which of the two was published.
    svc->NotifyOnline(id, RanNum, PackedIpv4::fromDotted(QStringLiteral("203.0.113.44")), 0);
    EXPECT_EQ(dns.contents(QStringLiteral("pg.quillon.example"), QStringLiteral("A")),
              QStringList{QStringLiteral("127.0.0.1")})
        << "the address the service sees, not the reported one";
    // The host entry keeps its own address, whatever the account's main record says.
    EXPECT_EQ(dns.contents(QStringLiteral("www.pg.quillon.example"), QStringLiteral("A")),
              QStringList{QStringLiteral("192.0.2.44")});
    // Signing out must replace the main record, not merely delete it.
    svc->LogOut(id, RanNum);
    EXPECT_EQ(dns.contents(QStringLiteral("pg.quillon.example"), QStringLiteral("A")),
              QStringList{QStringLiteral("127.0.0.80")})
        << "the offline page's address";
}
