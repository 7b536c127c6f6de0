/*
 * Keeps the accounts in SQLite or PostgreSQL and creates the session and throttle tables beside
 * them. open() chooses the engine by the target's prefix, sets up the connection and then creates
 * or extends the tables, so it has to come before any query. Statements that alter what an account
 * publishes raise its change_count, and setPublished() records in published_change how far
 * publication got. heartbeat() ties these together: it checks the session, stores new addresses
 * and hands back the account for publication.
 */
#include "usersvc/AccountStore.h"

#include "common/QuillonError.h"

#include <QFile>
#include <QSqlError>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The text after this prefix becomes the connection options. The comparison is case-sensitive, so
// a target spelled otherwise is taken as a file path.
const QString PostgresPrefix = QStringLiteral("postgresql:");

// The newer columns are absent here; addMissingColumns() adds them in the same transaction, to a
// new file as well as an old one. UNIQUE lets many rows have a NULL domain, so accounts without a
// domain do not collide. AUTOINCREMENT keeps a removed account's sequence from being given out
// again.
const char *const SQLiteSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " sequence INTEGER PRIMARY KEY AUTOINCREMENT,"
    " secret TEXT NOT NULL,"
    " domain TEXT COLLATE NOCASE UNIQUE,"
    " email TEXT NOT NULL DEFAULT '',"
    " user_name TEXT NOT NULL DEFAULT '',"
    " question TEXT NOT NULL DEFAULT '',"
    " answer TEXT NOT NULL DEFAULT '',"
    " user_info TEXT NOT NULL DEFAULT '',"
    " language INTEGER NOT NULL DEFAULT 0,"
    " online_address TEXT NOT NULL DEFAULT '',"
    " online_port INTEGER NOT NULL DEFAULT 0,"
    " last_report INTEGER NOT NULL DEFAULT 0,"
    " online INTEGER NOT NULL DEFAULT 0,"
    " key_pending INTEGER NOT NULL DEFAULT 0,"
    " created INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS accounts_pending ON accounts(key_pending) WHERE key_pending <> 0",
};

// Domains are unique without case through an index on lower(domain), which also serves the
// lookups and, with text_pattern_ops, the prefix search.
const char *const PostgresSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " sequence BIGSERIAL PRIMARY KEY,"
    " secret TEXT NOT NULL,"
    " domain TEXT,"
    " email TEXT NOT NULL DEFAULT '',"
    " user_name TEXT NOT NULL DEFAULT '',"
    " question TEXT NOT NULL DEFAULT '',"
    " answer TEXT NOT NULL DEFAULT '',"
    " user_info TEXT NOT NULL DEFAULT '',"
    " language INTEGER NOT NULL DEFAULT 0,"
    " online_address TEXT NOT NULL DEFAULT '',"
    " online_port INTEGER NOT NULL DEFAULT 0,"
    " last_report BIGINT NOT NULL DEFAULT 0,"
    " online INTEGER NOT NULL DEFAULT 0,"
    " key_pending INTEGER NOT NULL DEFAULT 0,"
    " created BIGINT NOT NULL DEFAULT 0,"
    " seen_address TEXT NOT NULL DEFAULT '',"
    " approved_domain TEXT NOT NULL DEFAULT '',"
    " created_from TEXT NOT NULL DEFAULT '',"
    " change_count BIGINT NOT NULL DEFAULT 1,"
    " published_change BIGINT NOT NULL DEFAULT 0)",
    "CREATE UNIQUE INDEX IF NOT EXISTS accounts_domain ON accounts (lower(domain))",
    "CREATE INDEX IF NOT EXISTS accounts_domain_prefix"
    " ON accounts (lower(domain) text_pattern_ops)",
    "CREATE INDEX IF NOT EXISTS accounts_pending ON accounts(key_pending) WHERE key_pending <> 0",
};

// What both engines share: sessions and the throttles' counts, so that every instance on one
// database sees the same ones.
const char *const SharedSchema[] = {
    "CREATE TABLE IF NOT EXISTS sessions (user_id INTEGER PRIMARY KEY,"
    " sequence BIGINT NOT NULL, ran_num INTEGER NOT NULL, last_seen BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sessions_last_seen ON sessions(last_seen)",
    "CREATE INDEX IF NOT EXISTS sessions_sequence ON sessions(sequence)",
    "CREATE TABLE IF NOT EXISTS attempts (kind INTEGER NOT NULL, item TEXT NOT NULL,"
    " failures INTEGER NOT NULL, last_failure BIGINT NOT NULL, wait_until BIGINT NOT NULL,"
    " PRIMARY KEY (kind, item))",
    "CREATE INDEX IF NOT EXISTS attempts_last_failure ON attempts(last_failure)",
    "CREATE TABLE IF NOT EXISTS known_good (kind INTEGER NOT NULL, item TEXT NOT NULL,"
    " good_until BIGINT NOT NULL, PRIMARY KEY (kind, item))",
    "CREATE INDEX IF NOT EXISTS known_good_until ON known_good(good_until)",
    "CREATE TABLE IF NOT EXISTS hourly_events (kind INTEGER NOT NULL, item TEXT NOT NULL,"
    " at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS hourly_events_item ON hourly_events(kind, item, at)",
    "CREATE INDEX IF NOT EXISTS hourly_events_at ON hourly_events(at)",
};

// Columns that later versions added to the accounts table, each with what older rows hold.
const char *const AddedColumns[][2] = {
    {"seen_address", "TEXT NOT NULL DEFAULT ''"},
    {"approved_domain", "TEXT NOT NULL DEFAULT ''"},
    {"created_from", "TEXT NOT NULL DEFAULT ''"},
    {"change_count", "BIGINT NOT NULL DEFAULT 1"},
    {"published_change", "BIGINT NOT NULL DEFAULT 0"},
};

// fetchOne() reads these by position, from sequence at 0 to published_change at 19, so a column
// added or moved here must be added or moved there too. qualifiedColumns() splits the text at
// commas, so it may hold only plain names.
const char AccountColumns[] =
    "sequence, secret, domain, email, user_name, question, answer, user_info, language,"
    " online_address, online_port, last_report, online, key_pending, created, seen_address,"
    " approved_domain, created_from, change_count, published_change";

// The trailing space lets callers append their WHERE clause directly.
const QByteArray SelectColumns = QByteArray("SELECT ") + AccountColumns + " FROM accounts ";

// The columns with the table's name before each, for statements that join accounts.
QByteArray qualifiedColumns(const char *table)
{
    // Each piece after the first begins with a space, so it is trimmed before the prefix goes on:
    // " secret" becomes "accounts.secret". Without the prefix, "sequence" would be ambiguous in
    // heartbeat()'s statement, where the joined session rows have a column of that name too.
    QByteArrayList names = QByteArray(AccountColumns).split(',');
    for (QByteArray &name : names)
        name = table + ('.' + name.trimmed());
    return names.join(", ");
}

// A steady heartbeat only reads; the session's time stamp and the account's report time are
// written again once they are this old, or at once when the reported addresses change.
constexpr qint64 SeenRefreshSecs = 60;

// Several instances may create the tables at the same moment; one waits for the other.
const char SchemaLock[] = "SELECT pg_advisory_xact_lock(7215100401)";

// O_EXCL leaves an existing file and its mode alone. A failure is not reported here; if the file
// cannot be used, opening the database in open() fails and throws.
void createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// The array's length is deduced from the argument, so a statement added to a schema needs no count
// changed elsewhere.
template <size_t N> QStringList listOf(const char *const (&statements)[N])
{
    QStringList list;
    for (const char *sql : statements)
        list.append(QString::fromLatin1(sql));
    return list;
}
} // namespace

// Qt keeps connections in a registry by name. The object's address makes the name unique among
// living stores, so two stores in one process do not replace each other's connection.
AccountStore::AccountStore()
    : FConnectionName(QStringLiteral("quillon-usersvc-%1").arg(quintptr(this), 0, 16)),
      FSql(QStringLiteral("database error: "), QStringLiteral("Internal service error"))
{}

AccountStore::~AccountStore()
{
    close();
}

bool AccountStore::isShared(const QString &target)
{
    return target.startsWith(PostgresPrefix);
}

// The target decides the engine for every later dialect() choice. The inner block ends the local
// handle's life before the connection is handed to FSql; a handle still held when close() removes
// the connection would make Qt warn that it is in use.
void AccountStore::open(const QString &target)
{
    FShared = isShared(target);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            FShared ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), FConnectionName);
        if (FShared) {
            // The driver hands the options to the client library as they stand; a password
            // belongs in the password file, not here.
            db.setConnectOptions(target.mid(PostgresPrefix.size()));
        } else {
            // This must come before db.open(), since SQLite would otherwise create the file itself
            // with its default mode.
            createPrivateFile(target);
            db.setDatabaseName(target);
            // A statement that finds the file locked retries for up to 5000 ms, five seconds,
            // before it fails.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        }
        if (!db.open()) {
            // The client library's text names the host and the fault, never the password.
            const QString shown = FShared ? QStringLiteral("(PostgreSQL)") : target;
            // Only the first line of the driver's text goes into the message.
            throw QuillonError(QStringLiteral("Cannot open the database %1: %2")
                                   .arg(shown, db.lastError().text().section(u'\n', 0, 0)));
        }
    }
    // The false argument fetches the registered connection without trying to open it again.
    FSql.attach(QSqlDatabase::database(FConnectionName, false));
    if (FShared) {
        FSql.setBeginStatement(QString());
        // "already exists, skipping" at every start is no news. As with SQLite's
        // synchronous=NORMAL, a commit does not wait for the disk: a crash of the service
        // loses nothing, one of the database server may lose the last fraction of a second,
        // never more and never half a transaction.
        const QStringList settings{QStringLiteral("SET client_min_messages TO warning"),
                                   QStringLiteral("SET synchronous_commit TO off")};
        // SET holds only for the session that ran it, so the list is handed to FSql as well as run
        // here.
        FSql.setSessionStatements(settings);
        FSql.execAll(settings);
    } else {
        // Take the write lock at once, so a concurrent writer cannot make this one fail
        // half-way.
        FSql.setBeginStatement(QStringLiteral("BEGIN IMMEDIATE"));
        // A committed change survives a crash of the service; only a power loss may undo the
        // last.
        FSql.execAll({QStringLiteral("PRAGMA journal_mode=WAL"),
                      QStringLiteral("PRAGMA synchronous=NORMAL")});
    }
    createSchema();
}

// FSql lets go of its handle first, because Qt wants no handle in use when a connection is
// removed. The contains() check makes a second call, or one before open(), do nothing more, and
// the destructor relies on that.
void AccountStore::close()
{
    FSql.detach();
    if (QSqlDatabase::contains(FConnectionName)) {
        QSqlDatabase::database(FConnectionName, false).close();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

QSqlDatabase AccountStore::database() const
{
    return FSql.database();
}

// Everything runs in one transaction, so an exception half-way leaves the old tables as they were.
// On PostgreSQL the lock comes first and is released when the transaction ends, so a second
// instance goes on only after the first has finished. Columns are added last because they need the
// table to exist.
void AccountStore::createSchema()
{
    SqlTransaction tx(FSql);
    if (FShared) {
        FSql.execAll({QString::fromLatin1(SchemaLock)});
        FSql.createMissing(listOf(PostgresSchema));
        FSql.createMissing(listOf(SharedSchema));
    } else {
        FSql.execAll(listOf(SQLiteSchema));
        FSql.execAll(listOf(SharedSchema));
    }
    addMissingColumns();
    tx.commit();
}

// Compares the table's columns with AddedColumns and adds those it lacks. A new SQLite file lacks
// all five and gets five ALTER statements; at the next start it has them and none runs. A new
// PostgreSQL table already has them.
void AccountStore::addMissingColumns()
{
    QStringList have;
    FSql.prepare(dialect("SELECT name FROM pragma_table_info('accounts')",
                         "SELECT column_name FROM information_schema.columns"
                         " WHERE table_schema = current_schema() AND table_name = 'accounts'"))
        .forEachRow([&](SqlStatement &row) { have.append(row.value(0).toString()); });
    for (const auto &column : AddedColumns) {
        const QString name = QString::fromLatin1(column[0]);
        // Skipping a present column also skips the one-time approval below. Were that repeated at
        // each start, an approval the operator had revoked would come back.
        if (have.contains(name))
            continue;
        // Names and types are the constants above, never outside input.
        QStringList statements{QStringLiteral("ALTER TABLE accounts ADD COLUMN %1 %2")
                                   .arg(name, QString::fromLatin1(column[1]))};
        // Domains served before approvals existed stay served; the operator may revoke them.
        if (name == u"approved_domain")
            statements.append(QStringLiteral("UPDATE accounts SET approved_domain = domain"
                                             " WHERE domain IS NOT NULL"));
        FSql.execAll(statements);
    }
}

// Callers bind once for either text, so both must have the same placeholders in the same order.
const char *AccountStore::dialect(const char *sqlite, const char *postgres) const
{
    return FShared ? postgres : sqlite;
}

// The values are bound in the order of the column list. Columns left out take their defaults: the
// account starts offline, with change_count 1 and published_change 0.
qint64 AccountStore::insert(const Account &a)
{
    SqlStatement q = FSql.prepare(
        "INSERT INTO accounts (secret, domain, email, user_name, question, answer, user_info,"
        " language, key_pending, created, approved_domain, created_from)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING sequence");
    q.bind(sqlText(a.secret), sqlNullable(a.domain), sqlText(a.email), sqlText(a.userName),
           sqlText(a.question), sqlText(a.answer), sqlText(a.userInfo), a.language,
           a.keyPending ? 1 : 0, a.created, sqlText(a.approvedDomain), sqlText(a.createdFrom));
    return q.returnedIdUnique();
}

// A query that yields no value counts as 0.
qint64 AccountStore::fetchCount(SqlStatement q)
{
    const QVariant n = q.scalar();
    return n.isValid() ? n.toLongLong() : 0;
}

qint64 AccountStore::count()
{
    return fetchCount(FSql.prepare("SELECT COUNT(*) FROM accounts"));
}

// Reads at most one row, by the positions of AccountColumns, so it suits only statements that
// return exactly those columns. These may also be writes: heartbeat() passes an UPDATE with
// RETURNING, which takes effect in run(). The values are copied out before finish() ends the
// result.
std::optional<Account> AccountStore::fetchOne(SqlStatement q)
{
    q.run();
    std::optional<Account> result;
    if (q.next()) {
        Account a;
        a.sequence = q.value(0).toLongLong();
        a.secret = q.value(1).toString();
        a.domain = q.value(2).toString();
        a.email = q.value(3).toString();
        a.userName = q.value(4).toString();
        a.question = q.value(5).toString();
        a.answer = q.value(6).toString();
        a.userInfo = q.value(7).toString();
        a.language = q.value(8).toInt();
        a.onlineAddress = q.value(9).toString();
        a.onlinePort = q.value(10).toInt();
        a.lastReport = q.value(11).toLongLong();
        a.online = q.value(12).toInt() != 0;
        a.keyPending = q.value(13).toInt() != 0;
        a.created = q.value(14).toLongLong();
        a.seenAddress = q.value(15).toString();
        a.approvedDomain = q.value(16).toString();
        a.createdFrom = q.value(17).toString();
        a.change = q.value(18).toLongLong();
        a.publishedChange = q.value(19).toLongLong();
        result = a;
    }
    q.finish();
    return result;
}

// The text does not depend on the engine, so one static copy serves every store, unlike in
// findByDomain().
std::optional<Account> AccountStore::find(qint64 sequence)
{
    static const QByteArray sql = SelectColumns + "WHERE sequence = ?";
    return fetchOne(FSql.prepare(sql.constData()).bind(sequence));
}

// SQLite ignores case through the column's NOCASE collation. PostgreSQL needs lower(domain)
// spelled as in its index, or the lookup could not use it.
std::optional<Account> AccountStore::findByDomain(const QString &domain)
{
    const QByteArray sql =
        SelectColumns + dialect("WHERE domain = ?", "WHERE lower(domain) = lower(?)");
    return fetchOne(FSql.prepare(sql.constData()).bind(domain));
}

// A session row counts whatever its last_seen, so an expired session holds its account back from
// this list until the row is deleted.
QList<qint64> AccountStore::pendingWithoutSession()
{
    return fetchSequences(
        FSql.prepare("SELECT sequence FROM accounts a WHERE key_pending <> 0 AND NOT EXISTS"
                     " (SELECT 1 FROM sessions s WHERE s.sequence = a.sequence)"));
}

QList<qint64> AccountStore::sequencesWithDomain()
{
    return fetchSequences(FSql.prepare("SELECT sequence FROM accounts WHERE domain IS NOT NULL"));
}

QList<qint64> AccountStore::fetchSequences(SqlStatement q)
{
    QList<qint64> result;
    q.forEachRow([&](SqlStatement &row) { result.append(row.value(0).toLongLong()); });
    return result;
}

// Finds domains that begin with the prefix, ignoring case and in alphabetical order. An empty
// prefix gives the pattern "%", which matches every stored domain up to the limit.
QStringList AccountStore::domainsWithPrefix(const QString &prefix, int limit)
{
    QString pattern = prefix;
    // Backslashes are doubled first; done last, this would also double those that escape the
    // wildcards. "a_b" becomes "a\_b%", which does not match "axb".
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    pattern.append(u'%');
    QStringList result;
    FSql.prepare(dialect("SELECT domain FROM accounts WHERE domain LIKE ? ESCAPE '\\'"
                         " ORDER BY domain COLLATE NOCASE LIMIT ?",
                         "SELECT domain FROM accounts WHERE lower(domain) LIKE lower(?)"
                         " ESCAPE '\\' ORDER BY lower(domain) LIMIT ?"))
        .bind(pattern, limit)
        .forEachRow([&](SqlStatement &row) { result.append(row.value(0).toString()); });
    return result;
}

// Raises the change even when the addresses are the same as before; heartbeat() avoids needless
// calls by comparing first. Without a seen address, an empty one replaces the stored one.
void AccountStore::setOnline(qint64 sequence, const QString &address, int port, qint64 time,
                             const QString &seenAddress)
{
    FSql.prepare("UPDATE accounts SET online_address = ?, online_port = ?,"
                 " last_report = ?, online = 1, seen_address = ?, change_count = change_count + 1"
                 " WHERE sequence = ?")
        .bind(sqlText(address), port, time, sqlText(seenAddress), sequence)
        .execute();
}

// Works in two stages: a small read that settles the usual case, then a write when something moved
// or the time stamp is old. The write repeats the session's conditions, because the session may
// end between the two.
std::optional<Account> AccountStore::heartbeat(qint32 userId, qint32 ranNum, qint64 now,
                                               qint64 liveAfter, const QString &address, int port,
                                               const QString &seenAddress)
{
    // Only what decides whether anything must be written: the whole row, with its document,
    // is read when it is.
    static const char read[] =
        "SELECT a.sequence, a.online, a.online_address, a.online_port, a.seen_address,"
        " a.change_count, a.published_change, s.last_seen FROM sessions s JOIN accounts a"
        " ON a.sequence = s.sequence WHERE s.user_id = ? AND s.ran_num = ? AND s.last_seen > ?";
    SqlStatement q = FSql.prepare(read).bind(userId, ranNum, liveAfter);
    q.run();
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    // Holds only the columns read above; its secret, domain and profile stay empty, so it must not
    // be taken for a full account.
    Account seen;
    seen.sequence = q.value(0).toLongLong();
    seen.online = q.value(1).toInt() != 0;
    seen.onlineAddress = q.value(2).toString();
    seen.onlinePort = q.value(3).toInt();
    seen.seenAddress = q.value(4).toString();
    seen.change = q.value(5).toLongLong();
    seen.publishedChange = q.value(6).toLongLong();
    const qint64 stamped = q.value(7).toLongLong();
    q.finish();
    // With now at 1000, a stamp of 950 is recent, while 940 is not, since it must be greater than
    // 940. A stamp of 1010, left by a clock that has since been set back, also leads to a write,
    // which brings it back to now. An account due for publication is read again in full, as its
    // records need the domain and profile.
    if (seen.online && seen.onlineAddress == address && seen.onlinePort == port &&
        seen.seenAddress == seenAddress && stamped > now - SeenRefreshSecs && stamped <= now)
        return seen.publicationDue() ? find(seen.sequence) : std::optional<Account>(seen);

    // Every write raises the account's change, so its records are compared at least once a
    // minute per session even when nothing moved.
    if (FShared) {
        // One statement and one round trip: the session's time, the account's address, and
        // the account as it is now for its publication. The session may have ended since the
        // read; then nothing is written.
        static const QByteArray sql =
            "WITH s AS (UPDATE sessions SET last_seen = ? WHERE user_id = ?"
            " AND ran_num = ? AND last_seen > ? RETURNING sequence)"
            " UPDATE accounts SET online_address = ?, online_port = ?,"
            " last_report = ?, online = 1, seen_address = ?, change_count = change_count + 1"
            " FROM s WHERE accounts.sequence = s.sequence RETURNING " +
            qualifiedColumns("accounts");
        // The first four values belong to the session's update and the others to the account's,
        // with now bound once as last_seen and once as last_report. RETURNING gives the row after
        // the update, so the account carries the raised change. If the session is gone, no row
        // comes back and the result is empty.
        return fetchOne(FSql.prepare(sql.constData())
                            .bind(now, userId, ranNum, liveAfter, sqlText(address), port, now,
                                  sqlText(seenAddress)));
    }
    // SQLite takes separate statements for the same work, and the transaction keeps the session's
    // time and the account's address together.
    SqlTransaction tx(FSql);
    const QVariant sequence =
        FSql.prepare("UPDATE sessions SET last_seen = ? WHERE user_id = ? AND ran_num = ?"
                     " AND last_seen > ? RETURNING sequence")
            .bind(now, userId, ranNum, liveAfter)
            .scalar();
    // No session matched, so nothing was changed and the rollback on return loses nothing.
    if (!sequence.isValid())
        return std::nullopt;
    setOnline(sequence.toLongLong(), address, port, now, seenAddress);
    // Read before the commit, so no other writer can come between, and the change returned is the
    // one just written.
    std::optional<Account> a = find(sequence.toLongLong());
    tx.commit();
    return a;
}

// The caller passes the change its records were built from, not the current one. If the account
// went from 5 to 6 meanwhile, storing 5 leaves published_change behind change_count, so the newer
// state is not mistaken for published.
void AccountStore::setPublished(qint64 sequence, qint64 change)
{
    // A later change published first keeps its higher mark.
    FSql.prepare("UPDATE accounts SET published_change = ? WHERE sequence = ?"
                 " AND published_change < ?")
        .bind(change, sequence, change)
        .execute();
}

// Zero lies below every change_count, which starts at 1 and is only raised here, and it lets
// setPublished() store a mark again that it had already reached.
void AccountStore::setAllUnpublished()
{
    FSql.prepare("UPDATE accounts SET published_change = 0 WHERE published_change <> 0").execute();
}

// The pattern "%.example.org" matches a.example.org, but neither example.org itself nor
// myexample.org. Because it starts with a wildcard, the prefix index cannot narrow the search;
// LIMIT 1 ends it at the first match.
bool AccountStore::hasDomainBelow(const QString &domain, qint64 except)
{
    QString pattern = domain;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return FSql
        .prepare(dialect("SELECT 1 FROM accounts WHERE domain LIKE ? ESCAPE '\\'"
                         " AND sequence <> ? LIMIT 1",
                         "SELECT 1 FROM accounts WHERE lower(domain) LIKE lower(?) ESCAPE '\\'"
                         " AND sequence <> ? LIMIT 1"))
        .bind(QString(QStringLiteral("%.") + pattern), except)
        .exists();
}

// The condition is spelled as in the partial index accounts_pending, which can then serve the
// count without reading finished accounts.
qint64 AccountStore::countUnfinished()
{
    return fetchCount(FSql.prepare("SELECT COUNT(*) FROM accounts WHERE key_pending <> 0"));
}

// The bucket must be the very text that insert() stored in created_from. Rows older than that
// column hold an empty string and count for no other bucket.
qint64 AccountStore::countUnfinishedFrom(const QString &bucket)
{
    return fetchCount(
        FSql.prepare("SELECT COUNT(*) FROM accounts WHERE key_pending <> 0 AND created_from = ?")
            .bind(sqlText(bucket)));
}

// Goes by age alone: unlike pendingWithoutSession(), it also lists accounts that still have a
// session. One created exactly at the given time is left out.
QList<qint64> AccountStore::unfinishedCreatedBefore(qint64 time)
{
    return fetchSequences(
        FSql.prepare("SELECT sequence FROM accounts WHERE key_pending <> 0 AND created < ?")
            .bind(time));
}

// AccountRecords::build() compares this text with the account's domain to decide whether an own
// zone is published, so the change is raised for approval and withdrawal alike.
void AccountStore::setApprovedDomain(qint64 sequence, const QString &domain)
{
    FSql.prepare("UPDATE accounts SET approved_domain = ?, change_count = change_count + 1"
                 " WHERE sequence = ?")
        .bind(sqlText(domain), sequence)
        .execute();
}

// The report time is in no published row, so the change stays as it is.
void AccountStore::setLastReport(qint64 sequence, qint64 time)
{
    FSql.prepare("UPDATE accounts SET last_report = ? WHERE sequence = ?")
        .bind(time, sequence)
        .execute();
}

// The stored addresses remain; only the flag turns, which moves the main record to the offline
// choice, and the raised change marks that for publication.
void AccountStore::setOffline(qint64 sequence)
{
    FSql.prepare("UPDATE accounts SET online = 0, change_count = change_count + 1"
                 " WHERE sequence = ?")
        .bind(sequence)
        .execute();
}

// Accounts already offline are left out, so their change is not raised for nothing.
void AccountStore::setOfflineWithoutSession()
{
    FSql.prepare("UPDATE accounts SET online = 0, change_count = change_count + 1"
                 " WHERE online <> 0 AND NOT EXISTS"
                 " (SELECT 1 FROM sessions s WHERE s.sequence = accounts.sequence)")
        .execute();
}

// Neither the change nor the session rows are touched, so a live session goes on under the new
// secret.
void AccountStore::setSecret(qint64 sequence, const QString &secret)
{
    FSql.prepare("UPDATE accounts SET secret = ? WHERE sequence = ?")
        .bind(sqlText(secret), sequence)
        .execute();
}

void AccountStore::setSecurity(qint64 sequence, const QString &email, const QString &question,
                               const QString &answer)
{
    FSql.prepare("UPDATE accounts SET email = ?, question = ?, answer = ? WHERE sequence = ?")
        .bind(sqlText(email), sqlText(question), sqlText(answer), sequence)
        .execute();
}

// The approved domain is not altered here, so an account that moves to another domain of its own
// has no records until that one is approved. A domain under a free parent needs no approval.
bool AccountStore::setProfile(qint64 sequence, const QString &domain, const QString &email,
                              const QString &userName, const QString &userInfo)
{
    return FSql
        .prepare("UPDATE accounts SET domain = ?, email = ?, user_name = ?,"
                 " user_info = ?, change_count = change_count + 1 WHERE sequence = ?")
        .bind(sqlNullable(domain), sqlText(email), sqlText(userName), sqlText(userInfo), sequence)
        .executeUnique();
}

void AccountStore::setLanguage(qint64 sequence, int language)
{
    FSql.prepare("UPDATE accounts SET language = ? WHERE sequence = ?")
        .bind(language, sequence)
        .execute();
}

// The flag decides whether the account appears in the unfinished counts and lists above.
void AccountStore::setKeyPending(qint64 sequence, bool pending)
{
    FSql.prepare("UPDATE accounts SET key_pending = ? WHERE sequence = ?")
        .bind(pending ? 1 : 0, sequence)
        .execute();
}

// Session rows have no foreign key to accounts and stay behind. heartbeat() joins both tables, so
// it finds nothing for such a session.
void AccountStore::remove(qint64 sequence)
{
    FSql.prepare("DELETE FROM accounts WHERE sequence = ?").bind(sequence).execute();
}
