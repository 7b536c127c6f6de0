#include "usersvc/ZonePublisher.h"

#include "common/QuillonError.h"
#include "usersvc/Account.h"
#include "usersvc/DnsSettings.h"
#include "usersvc/IClock.h"
#include "usersvc/RequestLog.h"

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

[[noreturn]] void fail(const QSqlError &error)
{
    RequestLog::note(QStringLiteral("zone database error: ") + error.text());
    throw QuillonError(QStringLiteral("The domain could not be published"));
}

bool lessThan(const ZoneRecord &a, const ZoneRecord &b)
{
    return std::tie(a.name, a.type, a.content, a.ttl, a.priority) <
           std::tie(b.name, b.type, b.content, b.ttl, b.priority);
}

// Rolls back unless committed, so a failed change leaves the zones as they were.
class Transaction
{
public:
    Transaction(std::function<void()> begin, std::function<void()> rollback)
        : FRollback(std::move(rollback))
    {
        begin();
    }
    ~Transaction()
    {
        if (FRollback)
            FRollback();
    }
    void done() { FRollback = nullptr; }

private:
    std::function<void()> FRollback;
};
} // namespace

ZonePublisher::ZonePublisher(const PublishSettings &settings, const IClock &clock)
    : FSettings(settings), FClock(clock),
      FConnectionName(QStringLiteral("quillon-zones-%1").arg(quintptr(this), 0, 16))
{
    if (FSettings.nameServers.isEmpty())
        FSettings.nameServers = {QStringLiteral("localhost")};
}

ZonePublisher::~ZonePublisher()
{
    FStatements.clear();
    if (QSqlDatabase::contains(FConnectionName)) {
        QSqlDatabase::database(FConnectionName, false).close();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

bool ZonePublisher::isValidTarget(const QString &target)
{
    return (target.startsWith(SqlitePrefix) && target.size() > SqlitePrefix.size()) ||
           target.startsWith(PostgresPrefix);
}

void ZonePublisher::connectDatabase()
{
    const bool sqlite = FSettings.target.startsWith(SqlitePrefix);
    FDialect = sqlite ? ZoneSchema::Dialect::SQLite : ZoneSchema::Dialect::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), FConnectionName);
    if (sqlite) {
        const QString path = FSettings.target.mid(SqlitePrefix.size());
        // The DNS server reads the file too; its owner decides who else may.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0640);
        if (fd >= 0)
            ::close(fd);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        // The driver hands the options to the client library as they stand.
        db.setConnectOptions(FSettings.target.mid(PostgresPrefix.size()));
    }
    if (!db.open())
        throw QuillonError(
            QStringLiteral("Cannot open the zone database: %1").arg(db.lastError().text()));
}

void ZonePublisher::open()
{
    connectDatabase();
    if (FDialect == ZoneSchema::Dialect::SQLite)
        // Readers (the DNS server) never wait for the writer, nor it for them.
        execAll({QStringLiteral("PRAGMA journal_mode=WAL"),
                 QStringLiteral("PRAGMA synchronous=NORMAL"),
                 QStringLiteral("PRAGMA foreign_keys=ON")});
    createSchema();
    Transaction tx([this] { begin(); }, [this] { rollback(); });
    for (const QString &zone : FSettings.freeDomains)
        ensureZone(zone.toLower(), 0);
    commit();
    tx.done();
}

void ZonePublisher::createSchema()
{
    const QStringList tables = QSqlDatabase::database(FConnectionName, false).tables();
    if (!tables.contains(QStringLiteral("domains")) && !tables.contains(QStringLiteral("records")))
        execAll(ZoneSchema::serverTables(FDialect));
    execAll(ZoneSchema::serviceTables(FDialect));
}

void ZonePublisher::execAll(const QStringList &statements)
{
    QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
    for (const QString &sql : statements)
        if (!query.exec(sql))
            fail(query.lastError());
}

QSqlQuery &ZonePublisher::prepared(const QString &sql)
{
    auto it = FStatements.find(sql);
    if (it == FStatements.end()) {
        QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query.lastError());
        it = FStatements.insert(sql, query);
    }
    return it.value();
}

void ZonePublisher::exec(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastError());
}

void ZonePublisher::batch(const std::function<void()> &work)
{
    Transaction tx([this] { begin(); }, [this] { rollback(); });
    FInBatch = true;
    try {
        work();
    } catch (...) {
        FInBatch = false;
        throw;
    }
    FInBatch = false;
    commit();
    tx.done();
}

void ZonePublisher::begin()
{
    // Inside a batch the batch's own transaction holds every change.
    if (FInBatch)
        return;
    if (!QSqlDatabase::database(FConnectionName, false).transaction())
        fail(QSqlDatabase::database(FConnectionName, false).lastError());
}

void ZonePublisher::commit()
{
    if (FInBatch)
        return;
    if (!QSqlDatabase::database(FConnectionName, false).commit())
        fail(QSqlDatabase::database(FConnectionName, false).lastError());
}

void ZonePublisher::rollback()
{
    if (FInBatch)
        return;
    QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    for (QSqlQuery &q : FStatements)
        q.finish();
    if (!db.rollback())
        RequestLog::note(QStringLiteral("zone database error: ") + db.lastError().text());
}

QString ZonePublisher::soaContent(const QString &zone, qint64 serial) const
{
    return QStringLiteral("%1 hostmaster.%2 %3 10800 3600 604800 %4")
        .arg(FSettings.nameServers.first(), zone)
        .arg(serial)
        .arg(FSettings.zoneTtl);
}

qint64 ZonePublisher::ensureZone(const QString &zone, qint64 owner)
{
    QSqlQuery &find = prepared(QStringLiteral("SELECT id, account FROM domains WHERE name = ?"));
    find.bindValue(0, zone);
    exec(find);
    const QString account = owner > 0 ? QString::number(owner) : QString();
    if (find.next()) {
        const qint64 id = find.value(0).toLongLong();
        const QString current = find.value(1).toString();
        find.finish();
        QSqlQuery &mark =
            prepared(QStringLiteral("SELECT 1 FROM quillon_zones WHERE domain_id = ?"));
        mark.bindValue(0, id);
        exec(mark);
        const bool ours = mark.next();
        mark.finish();
        if (!ours)
            throw QuillonError(
                QStringLiteral("The zone %1 was not made by the service; it is left alone")
                    .arg(zone));
        if (current != account) {
            QSqlQuery &own =
                prepared(QStringLiteral("UPDATE quillon_zones SET owner = ? WHERE domain_id = ?"));
            own.bindValue(0, owner);
            own.bindValue(1, id);
            exec(own);
            QSqlQuery &take =
                prepared(QStringLiteral("UPDATE domains SET account = ? WHERE id = ?"));
            take.bindValue(0, account.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                : QVariant(account));
            take.bindValue(1, id);
            exec(take);
        }
        return id;
    }
    find.finish();
    QSqlQuery &insert = prepared(QStringLiteral(
        "INSERT INTO domains (name, type, account) VALUES (?, 'NATIVE', ?) RETURNING id"));
    insert.bindValue(0, zone);
    insert.bindValue(1, account.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                          : QVariant(account));
    exec(insert);
    if (!insert.next())
        fail(insert.lastError());
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();

    const qint64 serial = FClock.nowSecs();
    QSqlQuery &zoneRow = prepared(
        QStringLiteral("INSERT INTO quillon_zones (domain_id, serial, owner) VALUES (?, ?, ?)"));
    zoneRow.bindValue(0, id);
    zoneRow.bindValue(1, serial);
    zoneRow.bindValue(2, owner);
    exec(zoneRow);
    QSqlQuery &row = prepared(QStringLiteral("INSERT INTO records (domain_id, name, type, content, "
                                             "ttl, prio) VALUES (?, ?, ?, ?, ?, 0)"));
    const auto add = [&](const QString &type, const QString &content) {
        row.bindValue(0, id);
        row.bindValue(1, zone);
        row.bindValue(2, type);
        row.bindValue(3, content);
        row.bindValue(4, FSettings.zoneTtl);
        exec(row);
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
    QSqlQuery &bump = prepared(QStringLiteral(
        "UPDATE quillon_zones SET serial = CASE WHEN serial + 1 > ? THEN serial + 1 ELSE ? END"
        " WHERE domain_id = ? RETURNING serial"));
    bump.bindValue(0, now);
    bump.bindValue(1, now);
    bump.bindValue(2, domainId);
    exec(bump);
    const qint64 serial = bump.next() ? bump.value(0).toLongLong() : now;
    bump.finish();
    QSqlQuery &zone = prepared(QStringLiteral("SELECT name FROM domains WHERE id = ?"));
    zone.bindValue(0, domainId);
    exec(zone);
    const QString name = zone.next() ? zone.value(0).toString() : QString();
    zone.finish();
    QSqlQuery &soa = prepared(
        QStringLiteral("UPDATE records SET content = ? WHERE domain_id = ? AND type = 'SOA'"));
    soa.bindValue(0, soaContent(name, serial));
    soa.bindValue(1, domainId);
    exec(soa);
}

QList<ZonePublisher::Owned> ZonePublisher::owned(qint64 sequence)
{
    QSqlQuery &q = prepared(QStringLiteral(
        "SELECT d.name, r.name, r.type, r.content, r.ttl, r.prio, r.id, d.id FROM quillon_owned o"
        " JOIN records r ON r.id = o.record_id JOIN domains d ON d.id = r.domain_id"
        " WHERE o.sequence = ?"));
    q.bindValue(0, sequence);
    exec(q);
    QList<Owned> result;
    while (q.next())
        result.append({q.value(0).toString(),
                       {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toInt(), q.value(5).toInt()},
                       q.value(6).toLongLong(),
                       q.value(7).toLongLong()});
    q.finish();
    return result;
}

void ZonePublisher::insertOwned(qint64 sequence, qint64 domainId, const ZoneRecord &r)
{
    QSqlQuery &insert =
        prepared(QStringLiteral("INSERT INTO records (domain_id, name, type, content, ttl, prio)"
                                " VALUES (?, ?, ?, ?, ?, ?) RETURNING id"));
    insert.bindValue(0, domainId);
    insert.bindValue(1, r.name);
    insert.bindValue(2, r.type);
    insert.bindValue(3, r.content);
    insert.bindValue(4, r.ttl);
    insert.bindValue(5, r.priority);
    exec(insert);
    if (!insert.next())
        fail(insert.lastError());
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();
    QSqlQuery &own =
        prepared(QStringLiteral("INSERT INTO quillon_owned (record_id, sequence) VALUES (?, ?)"));
    own.bindValue(0, id);
    own.bindValue(1, sequence);
    exec(own);
}

QSet<qint64> ZonePublisher::removeOwned(qint64 sequence)
{
    QSqlQuery &zones = prepared(QStringLiteral(
        "SELECT DISTINCT r.domain_id FROM quillon_owned o JOIN records r ON r.id = o.record_id"
        " WHERE o.sequence = ?"));
    zones.bindValue(0, sequence);
    exec(zones);
    QSet<qint64> touched;
    while (zones.next())
        touched.insert(zones.value(0).toLongLong());
    zones.finish();
    QSqlQuery &records =
        prepared(QStringLiteral("DELETE FROM records WHERE id IN (SELECT record_id FROM "
                                "quillon_owned WHERE sequence = ?)"));
    records.bindValue(0, sequence);
    exec(records);
    QSqlQuery &marks = prepared(QStringLiteral("DELETE FROM quillon_owned WHERE sequence = ?"));
    marks.bindValue(0, sequence);
    exec(marks);
    return touched;
}

QSet<qint64> ZonePublisher::dropOwnZones(qint64 sequence, const QString &keep)
{
    QSqlQuery &find = prepared(QStringLiteral("SELECT d.id, d.name FROM quillon_zones z"
                                              " JOIN domains d ON d.id = z.domain_id"
                                              " WHERE z.owner = ?"));
    find.bindValue(0, sequence);
    exec(find);
    QSet<qint64> dropped;
    while (find.next())
        if (find.value(1).toString() != keep)
            dropped.insert(find.value(0).toLongLong());
    find.finish();
    for (qint64 id : dropped)
        for (const char *sql : {"DELETE FROM records WHERE domain_id = ?",
                                "DELETE FROM quillon_zones WHERE domain_id = ?",
                                "DELETE FROM domains WHERE id = ?"}) {
            QSqlQuery &q = prepared(QString::fromLatin1(sql));
            q.bindValue(0, id);
            exec(q);
        }
    return dropped;
}

void ZonePublisher::publish(const Account &account, const AccountRecords::ForeignName &foreign)
{
    const AccountRecords wanted = AccountRecords::build(
        account, DnsSettings::fromDocument(account.userInfo), FSettings, foreign);
    QList<Owned> have = owned(account.sequence);
    std::sort(have.begin(), have.end(),
              [](const Owned &a, const Owned &b) { return lessThan(a.record, b.record); });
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
    Transaction tx([this] { begin(); }, [this] { rollback(); });
    QSqlQuery &update =
        prepared(QStringLiteral("UPDATE records SET content = ?, ttl = ?, prio = ? WHERE id = ?"));
    for (qsizetype i : changed) {
        update.bindValue(0, want[i].content);
        update.bindValue(1, want[i].ttl);
        update.bindValue(2, want[i].priority);
        update.bindValue(3, have[i].id);
        exec(update);
    }
    raiseSerial(have.first().domainId);
    commit();
    tx.done();
    return true;
}

void ZonePublisher::replace(const Account &account, const AccountRecords &wanted)
{
    Transaction tx([this] { begin(); }, [this] { rollback(); });
    QSet<qint64> touched = removeOwned(account.sequence);
    dropOwnZones(account.sequence, wanted.ownZone ? wanted.zone : QString());
    if (!wanted.zone.isEmpty()) {
        const qint64 zoneId = ensureZone(wanted.zone, wanted.ownZone ? account.sequence : 0);
        for (const ZoneRecord &r : wanted.records)
            insertOwned(account.sequence, zoneId, r);
        touched.insert(zoneId);
    }
    for (qint64 id : touched)
        raiseSerial(id);
    commit();
    tx.done();
}

bool ZonePublisher::isForeignName(const QString &name)
{
    QSqlQuery &exact = prepared(
        QStringLiteral("SELECT 1 FROM domains d LEFT JOIN quillon_zones z ON z.domain_id = d.id"
                       " WHERE d.name = ? AND z.domain_id IS NULL"));
    const QString lower = name.toLower();
    for (qsizetype from = 0; from >= 0;) {
        exact.bindValue(0, lower.mid(from));
        exec(exact);
        const bool found = exact.next();
        exact.finish();
        if (found)
            return true;
        from = lower.indexOf(u'.', from);
        if (from >= 0)
            ++from;
    }
    // Domain names hold no LIKE wildcards.
    QSqlQuery &below = prepared(
        QStringLiteral("SELECT 1 FROM domains d LEFT JOIN quillon_zones z ON z.domain_id = d.id"
                       " WHERE d.name LIKE ? AND z.domain_id IS NULL LIMIT 1"));
    below.bindValue(0, QString(QStringLiteral("%.") + lower));
    exec(below);
    const bool found = below.next();
    below.finish();
    return found;
}

void ZonePublisher::withdraw(qint64 sequence)
{
    Transaction tx([this] { begin(); }, [this] { rollback(); });
    const QSet<qint64> dropped = dropOwnZones(sequence, QString());
    for (qint64 id : removeOwned(sequence))
        if (!dropped.contains(id))
            raiseSerial(id);
    commit();
    tx.done();
}
