/*
 * Keeps the rows of the DNS server's tables in step with what each account should publish. Two
 * tables of its own do the bookkeeping: quillon_owned ties a record to an account's sequence, and
 * quillon_zones marks the zones made here with their serial and owner. Publishing builds the
 * wanted records, compares them with the owned ones, and either updates rows in place or replaces
 * the full set; withdrawing removes the set. open() has to run first, as it attaches the
 * connection the rest use. The private writing helpers expect their caller to hold the
 * transaction.
 */
#include "usersvc/ZonePublisher.h"

#include "common/QuillonError.h"
#include "usersvc/Account.h"
#include "usersvc/DnsSettings.h"
#include "usersvc/IClock.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <tuple>
#include <unistd.h>

namespace {
const QString SqlitePrefix = QStringLiteral("sqlite:");
const QString PostgresPrefix = QStringLiteral("postgresql:");

// Name and type lead the order, so two sets that differ only in content line up index by index in
// updateInPlace(). Both lists must be sorted with this one function.
bool lessThan(const ZoneRecord &a, const ZoneRecord &b)
{
    return std::tie(a.name, a.type, a.content, a.ttl, a.priority) <
           std::tie(b.name, b.type, b.content, b.ttl, b.priority);
}
} // namespace

// The object's address in hex goes into the connection name, so two publishers alive in one
// process do not share a Qt connection.
ZonePublisher::ZonePublisher(const PublishSettings &settings, const IClock &clock)
    : FSettings(settings), FClock(clock),
      FConnectionName(QStringLiteral("quillon-zones-%1").arg(quintptr(this), 0, 16)),
      FSql(QStringLiteral("zone database error: "),
           QStringLiteral("The domain could not be published"))
{
    // soaContent() takes first() of this list, which needs at least one entry.
    if (FSettings.nameServers.isEmpty())
        FSettings.nameServers = {QStringLiteral("localhost")};
}

ZonePublisher::~ZonePublisher()
{
    // Qt wants no handle or query left on a connection when it is removed, so FSql lets go first.
    // The temporary handle below ends with its own statement, and the contains() test covers an
    // object that was never opened.
    FSql.detach();
    if (QSqlDatabase::contains(FConnectionName)) {
        QSqlDatabase::database(FConnectionName, false).close();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

bool ZonePublisher::isValidTarget(const QString &target)
{
    // A bare "sqlite:" names no file and is refused. A bare "postgresql:" passes, since the client
    // library can fill in an empty conninfo from its defaults and environment.
    return (target.startsWith(SqlitePrefix) && target.size() > SqlitePrefix.size()) ||
           target.startsWith(PostgresPrefix);
}

void ZonePublisher::connectDatabase()
{
    // Whatever is not SQLite is treated as PostgreSQL here; telling a malformed target apart is
    // the job of isValidTarget().
    const bool sqlite = FSettings.target.startsWith(SqlitePrefix);
    FDialect = sqlite ? ZoneSchema::Dialect::SQLite : ZoneSchema::Dialect::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), FConnectionName);
    if (sqlite) {
        const QString path = FSettings.target.mid(SqlitePrefix.size());
        // The DNS server reads the file too; its owner decides who else may.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0640);
        // O_EXCL makes the call fail for a file that exists, which then keeps its mode. Other
        // failures are not reported here but show when the database is opened. SQLite accepts the
        // new empty file as an empty database.
        if (fd >= 0)
            ::close(fd);
        db.setDatabaseName(path);
        // A lock held by another process is waited for up to 5000 milliseconds before a statement
        // fails as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        // The driver hands the options to the client library as they stand.
        db.setConnectOptions(FSettings.target.mid(PostgresPrefix.size()));
    }
    if (!db.open())
        throw QuillonError(
            QStringLiteral("Cannot open the zone database: %1").arg(db.lastError().text()));
    FSql.attach(db);
}

void ZonePublisher::open()
{
    connectDatabase();
    if (FDialect == ZoneSchema::Dialect::SQLite)
        // Readers (the DNS server) never wait for the writer, nor it for them.
        FSql.execAll({QStringLiteral("PRAGMA journal_mode=WAL"),
                      QStringLiteral("PRAGMA synchronous=NORMAL"),
                      QStringLiteral("PRAGMA foreign_keys=ON")});
    else {
        // Commits do not wait for the disk, as the account store's (see there).
        const QStringList settings{QStringLiteral("SET client_min_messages TO warning"),
                                   QStringLiteral("SET synchronous_commit TO off")};
        // Both settings last for one session only, so they are handed to the connection as well as
        // run now.
        FSql.setSessionStatements(settings);
        FSql.execAll(settings);
    }
    // The tables must exist before the zones below. The free zones share one transaction and have
    // owner 0, meaning no account; a zone of that name made elsewhere makes ensureZone() throw and
    // open() fail.
    createSchema();
    SqlTransaction tx(FSql);
    for (const QString &zone : FSettings.freeDomains)
        ensureZone(zone.toLower(), 0);
    tx.commit();
}

void ZonePublisher::createSchema()
{
    // The server's statements have no IF NOT EXISTS, so they run only when both main tables are
    // absent. A database already set up for the server keeps its tables and just gains the
    // service's own.
    const QStringList tables = FSql.database().tables();
    if (!tables.contains(QStringLiteral("domains")) && !tables.contains(QStringLiteral("records")))
        FSql.execAll(ZoneSchema::serverTables(FDialect));
    FSql.createMissing(ZoneSchema::serviceTables(FDialect));
}

// The work may run a second time after a failed pass, so effects it has outside this database must
// bear repeating. The commit is reached only when it returns normally.
void ZonePublisher::batch(const std::function<void()> &work)
{
    FSql.retryOnce([&] {
        // The batch's transaction holds every change made within it.
        SqlTransaction tx(FSql);
        work();
        tx.commit();
    });
}

// The fields are primary name server, mailbox, serial, refresh, retry, expire and negative-answer
// time, in seconds from refresh on. For server ns1.test, zone a.test, serial 42 and a TTL of 300
// the text is "ns1.test hostmaster.a.test 42 10800 3600 604800 300".
QString ZonePublisher::soaContent(const QString &zone, qint64 serial) const
{
    return QStringLiteral("%1 hostmaster.%2 %3 10800 3600 604800 %4")
        .arg(FSettings.nameServers.first(), zone)
        .arg(serial)
        .arg(FSettings.zoneTtl);
}

// Returns the zone's id, making the zone if needed. Owner 0 is stored as 0 in quillon_zones but as
// NULL in the server's account column. The name is looked up as given, so callers pass it in lower
// case.
qint64 ZonePublisher::ensureZone(const QString &zone, qint64 owner)
{
    SqlStatement find =
        FSql.prepare(QStringLiteral("SELECT id, account FROM domains WHERE name = ?"));
    find.bind(zone).run();
    const QString account = owner > 0 ? QString::number(owner) : QString();
    if (find.next()) {
        const qint64 id = find.value(0).toLongLong();
        const QString current = find.value(1).toString();
        find.finish();
        // A domains row without a quillon_zones row was made by someone else. Throwing here keeps
        // the caller from adding records to it.
        if (!FSql.prepare(QStringLiteral("SELECT 1 FROM quillon_zones WHERE domain_id = ?"))
                 .bind(id)
                 .exists())
            throw QuillonError(
                QStringLiteral("The zone %1 was not made by the service; it is left alone")
                    .arg(zone));
        // A NULL account reads as an empty string, so a free zone taken over by account 17
        // compares "" with "17" and is updated. Owner and account are changed together to stay in
        // agreement.
        if (current != account) {
            FSql.prepare(QStringLiteral("UPDATE quillon_zones SET owner = ? WHERE domain_id = ?"))
                .bind(owner, id)
                .execute();
            FSql.prepare(QStringLiteral("UPDATE domains SET account = ? WHERE id = ?"))
                .bind(sqlNullable(account), id)
                .execute();
        }
        return id;
    }
    find.finish();
    const qint64 id = FSql.prepare(QStringLiteral("INSERT INTO domains (name, type, account)"
                                                  " VALUES (?, 'NATIVE', ?) RETURNING id"))
                          .bind(zone, sqlNullable(account))
                          .returnedId();

    // One reading of the clock serves both the bookkeeping row and the SOA text, so the two
    // serials start equal.
    const qint64 serial = FClock.nowSecs();
    FSql.prepare(
            QStringLiteral("INSERT INTO quillon_zones (domain_id, serial, owner) VALUES (?, ?, ?)"))
        .bind(id, serial, owner)
        .execute();
    // The SOA and NS rows get no quillon_owned entry. They therefore survive removeOwned() and go
    // only when the zone itself is dropped.
    SqlStatement row =
        FSql.prepare(QStringLiteral("INSERT INTO records (domain_id, name, type,"
                                    " content, ttl, prio) VALUES (?, ?, ?, ?, ?, 0)"));
    const auto add = [&](const QString &type, const QString &content) {
        row.bind(id, zone, type, content, FSettings.zoneTtl).execute();
    };
    add(QStringLiteral("SOA"), soaContent(zone, serial));
    for (const QString &ns : FSettings.nameServers)
        add(QStringLiteral("NS"), ns);
    return id;
}

void ZonePublisher::raiseSerial(qint64 domainId)
{
    // Strictly increasing, and at least the time, so a zone rebuilt later never goes back.
    const qint64 now = FClock.nowSecs();
    // With a stored serial of 100, a clock at 100 gives 101, a clock at 500 gives 500, and a clock
    // gone back to 90 gives 101. The statement computes and returns the value in one step, so no
    // other writer can slip in between a read and a write.
    const QVariant raised =
        FSql.prepare(QStringLiteral("UPDATE quillon_zones SET serial = CASE WHEN serial + 1 > ?"
                                    " THEN serial + 1 ELSE ? END"
                                    " WHERE domain_id = ? RETURNING serial"))
            .bind(now, now, domainId)
            .scalar();
    // No row comes back for a zone that replace() has just dropped. The fallbacks here then feed
    // an update that matches nothing.
    const qint64 serial = raised.isValid() ? raised.toLongLong() : now;
    const QVariant name = FSql.prepare(QStringLiteral("SELECT name FROM domains WHERE id = ?"))
                              .bind(domainId)
                              .scalar();
    FSql.prepare(
            QStringLiteral("UPDATE records SET content = ? WHERE domain_id = ? AND type = 'SOA'"))
        .bind(soaContent(name.isValid() ? name.toString() : QString(), serial), domainId)
        .execute();
}

// The inner joins leave out bookkeeping rows whose record no longer exists, so such a loss shows
// up as a smaller set and leads to a full replacement.
QList<ZonePublisher::Owned> ZonePublisher::owned(qint64 sequence)
{
    QList<Owned> result;
    FSql.prepare(
            QStringLiteral("SELECT d.name, r.name, r.type, r.content, r.ttl, r.prio, r.id, d.id"
                           " FROM quillon_owned o JOIN records r ON r.id = o.record_id"
                           " JOIN domains d ON d.id = r.domain_id WHERE o.sequence = ?"))
        .bind(sequence)
        .forEachRow([&](SqlStatement &q) {
            // The order of the values follows the SELECT list: zone name, the five record fields,
            // record id, domain id. Change both together.
            result.append({q.value(0).toString(),
                           {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toInt(), q.value(5).toInt()},
                           q.value(6).toLongLong(),
                           q.value(7).toLongLong()});
        });
    return result;
}

// The second insert is what lets owned() and removeOwned() find the record again, so both belong
// in one transaction.
void ZonePublisher::insertOwned(qint64 sequence, qint64 domainId, const ZoneRecord &r)
{
    const qint64 id =
        FSql.prepare(QStringLiteral("INSERT INTO records (domain_id, name, type, content, ttl,"
                                    " prio) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"))
            .bind(domainId, r.name, r.type, r.content, r.ttl, r.priority)
            .returnedId();
    FSql.prepare(QStringLiteral("INSERT INTO quillon_owned (record_id, sequence) VALUES (?, ?)"))
        .bind(id, sequence)
        .execute();
}

// The order is fixed: the zones are collected and the records deleted through quillon_owned, so
// its rows go last. The returned zones still need their serial raised.
QSet<qint64> ZonePublisher::removeOwned(qint64 sequence)
{
    QSet<qint64> touched;
    FSql.prepare(QStringLiteral("SELECT DISTINCT r.domain_id FROM quillon_owned o"
                                " JOIN records r ON r.id = o.record_id WHERE o.sequence = ?"))
        .bind(sequence)
        .forEachRow([&](SqlStatement &q) { touched.insert(q.value(0).toLongLong()); });
    FSql.prepare(QStringLiteral("DELETE FROM records WHERE id IN (SELECT record_id FROM "
                                "quillon_owned WHERE sequence = ?)"))
        .bind(sequence)
        .execute();
    FSql.prepare(QStringLiteral("DELETE FROM quillon_owned WHERE sequence = ?"))
        .bind(sequence)
        .execute();
    return touched;
}

// Deletes the zones this account owns except the one named keep; an empty keep spares none. The
// ids are gathered first and the deletes run after the reading is done.
QSet<qint64> ZonePublisher::dropOwnZones(qint64 sequence, const QString &keep)
{
    QSet<qint64> dropped;
    FSql.prepare(QStringLiteral("SELECT d.id, d.name FROM quillon_zones z"
                                " JOIN domains d ON d.id = z.domain_id WHERE z.owner = ?"))
        .bind(sequence)
        .forEachRow([&](SqlStatement &q) {
            if (q.value(1).toString() != keep)
                dropped.insert(q.value(0).toLongLong());
        });
    // The zone's rows go before the domains row they point to. quillon_zones has no foreign key,
    // so no cascade would clear it.
    for (qint64 id : dropped)
        for (const char *sql :
             {"DELETE FROM records WHERE domain_id = ?",
              "DELETE FROM quillon_zones WHERE domain_id = ?", "DELETE FROM domains WHERE id = ?"})
            FSql.prepare(sql).bind(id).execute();
    return dropped;
}

void ZonePublisher::publish(const Account &account, const AccountRecords::ForeignName &foreign)
{
    // Each pass either commits its one transaction or leaves nothing behind.
    FSql.retryOnce([&] { publishOnce(account, foreign); });
}

void ZonePublisher::publishOnce(const Account &account, const AccountRecords::ForeignName &foreign)
{
    const AccountRecords wanted = AccountRecords::build(
        account, DnsSettings::fromDocument(account.userInfo), FSettings, foreign);
    QList<Owned> have = owned(account.sequence);
    std::sort(have.begin(), have.end(),
              [](const Owned &a, const Owned &b) { return lessThan(a.record, b.record); });
    // The cheap path is tried first; false means it wrote nothing and the full replacement has to
    // run.
    if (!updateInPlace(have, wanted))
        replace(account, wanted);
}

// The same names and types in the same zone (a new address, say): only contents change, and
// no index has to move. Returns false when the set itself differs.
bool ZonePublisher::updateInPlace(const QList<Owned> &have, const AccountRecords &wanted)
{
    QList<ZoneRecord> want = wanted.records;
    std::sort(want.begin(), want.end(), lessThan);
    // With nothing published, only a full pass knows whether an own zone is left over.
    if (have.size() != want.size() || have.isEmpty())
        return false;
    // Both lists are sorted, so index i pairs a row with its successor. For a name with an A and a
    // TXT record, a new address gives changed = {0} and one UPDATE. A differing zone, name or type
    // ends the comparison before anything is written.
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < have.size(); ++i) {
        const ZoneRecord &h = have[i].record;
        if (have[i].zone != wanted.zone || h.name != want[i].name || h.type != want[i].type)
            return false;
        if (!(h == want[i]))
            changed.append(i);
    }
    // A heartbeat with nothing new only reads.
    if (changed.isEmpty())
        return true;
    SqlTransaction tx(FSql);
    SqlStatement update = FSql.prepare(
        QStringLiteral("UPDATE records SET content = ?, ttl = ?, prio = ? WHERE id = ?"));
    for (qsizetype i : changed)
        update.bind(want[i].content, want[i].ttl, want[i].priority, have[i].id).execute();
    // The loop has shown that all rows lie in the one wanted zone, so the first row's domain
    // stands for them all.
    raiseSerial(have.first().domainId);
    tx.commit();
    return true;
}

// The lock lasts until the transaction ends, so this must be called inside one. The two-key form
// takes 32-bit integers, hence the cast.
void ZonePublisher::lockAccount(qint64 sequence)
{
    // Two instances replacing one account's rows at once would each insert a full set.
    if (FDialect == ZoneSchema::Dialect::PostgreSQL)
        FSql.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(7215, ?)"))
            .bind(int(sequence))
            .execute();
}

void ZonePublisher::replace(const Account &account, const AccountRecords &wanted)
{
    SqlTransaction tx(FSql);
    lockAccount(account.sequence);
    // Taking the old rows out first records which zones lose something, even when the new set
    // lives elsewhere or is empty.
    QSet<qint64> touched = removeOwned(account.sequence);
    // An own zone that stays in use is kept, so its id, serial and SOA row carry on.
    dropOwnZones(account.sequence, wanted.ownZone ? wanted.zone : QString());
    if (!wanted.zone.isEmpty()) {
        // An own zone carries the account's sequence; a shared parent zone gets 0, so
        // dropOwnZones() does not pick it for any account.
        const qint64 zoneId = ensureZone(wanted.zone, wanted.ownZone ? account.sequence : 0);
        for (const ZoneRecord &r : wanted.records)
            insertOwned(account.sequence, zoneId, r);
        touched.insert(zoneId);
    }
    // Runs after the inserts, once per zone. An account that moves between two shared zones raises
    // both.
    for (qint64 id : touched)
        raiseSerial(id);
    tx.commit();
}

bool ZonePublisher::isForeignName(const QString &name)
{
    return FSql.retryOnce([&] { return isForeignNameOnce(name); });
}

bool ZonePublisher::isForeignNameOnce(const QString &name)
{
    SqlStatement exact = FSql.prepare(
        QStringLiteral("SELECT 1 FROM domains d LEFT JOIN quillon_zones z ON z.domain_id = d.id"
                       " WHERE d.name = ? AND z.domain_id IS NULL"));
    const QString lower = name.toLower();
    for (qsizetype from = 0; from >= 0;) {
        if (exact.bind(lower.mid(from)).exists())
            return true;
        from = lower.indexOf(u'.', from);
        if (from >= 0)
            ++from;
    }
    // Domain names hold no LIKE wildcards.
    return FSql
        .prepare(
            QStringLiteral("SELECT 1 FROM domains d LEFT JOIN quillon_zones z ON z.domain_id = d.id"
                           " WHERE d.name LIKE ? AND z.domain_id IS NULL LIMIT 1"))
        .bind(QString(QStringLiteral("%.") + lower))
        .exists();
}

void ZonePublisher::withdraw(qint64 sequence)
{
    FSql.retryOnce([&] {
        SqlTransaction tx(FSql);
        lockAccount(sequence);
        // Own zones go first, so removeOwned() then reports just the zones that remain and need a
        // new serial. It still clears the bookkeeping rows of the records dropped here.
        const QSet<qint64> dropped = dropOwnZones(sequence, QString());
        for (qint64 id : removeOwned(sequence))
            if (!dropped.contains(id))
                raiseSerial(id);
        tx.commit();
    });
}
