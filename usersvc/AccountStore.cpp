#include "usersvc/AccountStore.h"

#include "common/QuillonError.h"

#include <QFile>
#include <QSqlError>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char *const Schema[] = {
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

// Columns that later versions added, each with what older rows hold.
const char *const AddedColumns[][2] = {
    {"seen_address", "TEXT NOT NULL DEFAULT ''"},
    {"approved_domain", "TEXT NOT NULL DEFAULT ''"},
    {"created_from", "TEXT NOT NULL DEFAULT ''"},
};

const char SelectColumns[] =
    "SELECT sequence, secret, domain, email, user_name, question, answer, user_info, language,"
    " online_address, online_port, last_report, online, key_pending, created, seen_address,"
    " approved_domain, created_from FROM accounts ";

void createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}
} // namespace

AccountStore::AccountStore()
    : FConnectionName(QStringLiteral("quillon-usersvc-%1").arg(quintptr(this), 0, 16)),
      FSql(QStringLiteral("database error: "), QStringLiteral("Internal service error"))
{
    // Take the write lock at once, so a concurrent writer cannot make this one fail half-way.
    FSql.setBeginStatement(QStringLiteral("BEGIN IMMEDIATE"));
}

AccountStore::~AccountStore()
{
    close();
}

void AccountStore::open(const QString &path)
{
    createPrivateFile(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw QuillonError(
                QStringLiteral("Cannot open the database %1: %2").arg(path, db.lastError().text()));
    }
    FSql.attach(QSqlDatabase::database(FConnectionName, false));
    // A committed change survives a crash of the service; only a power loss may undo the last.
    FSql.execAll(
        {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=NORMAL")});
    createSchema();
}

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

void AccountStore::createSchema()
{
    QStringList statements;
    for (const char *sql : Schema)
        statements.append(QString::fromLatin1(sql));
    FSql.execAll(statements);
    addMissingColumns();
}

void AccountStore::addMissingColumns()
{
    QStringList have;
    FSql.prepare("PRAGMA table_info(accounts)").forEachRow([&](SqlStatement &row) {
        have.append(row.value(1).toString());
    });
    for (const auto &column : AddedColumns) {
        const QString name = QString::fromLatin1(column[0]);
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

qint64 AccountStore::insert(const Account &a)
{
    SqlStatement q = FSql.prepare(
        "INSERT INTO accounts (secret, domain, email, user_name, question, answer, user_info,"
        " language, key_pending, created, approved_domain, created_from)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(sqlText(a.secret), sqlNullable(a.domain), sqlText(a.email), sqlText(a.userName),
           sqlText(a.question), sqlText(a.answer), sqlText(a.userInfo), a.language,
           a.keyPending ? 1 : 0, a.created, sqlText(a.approvedDomain), sqlText(a.createdFrom));
    q.run();
    const qint64 sequence = q.lastInsertId().toLongLong();
    q.finish();
    return sequence;
}

qint64 AccountStore::fetchCount(SqlStatement q)
{
    const QVariant n = q.scalar();
    return n.isValid() ? n.toLongLong() : 0;
}

qint64 AccountStore::count()
{
    return fetchCount(FSql.prepare("SELECT COUNT(*) FROM accounts"));
}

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
        result = a;
    }
    q.finish();
    return result;
}

std::optional<Account> AccountStore::find(qint64 sequence)
{
    static const QByteArray sql = QByteArray(SelectColumns) + "WHERE sequence = ?";
    return fetchOne(FSql.prepare(sql.constData()).bind(sequence));
}

std::optional<Account> AccountStore::findByDomain(const QString &domain)
{
    static const QByteArray sql = QByteArray(SelectColumns) + "WHERE domain = ?";
    return fetchOne(FSql.prepare(sql.constData()).bind(domain));
}

QList<qint64> AccountStore::pendingSequences()
{
    return fetchSequences(FSql.prepare("SELECT sequence FROM accounts WHERE key_pending <> 0"));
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

QStringList AccountStore::domainsWithPrefix(const QString &prefix, int limit)
{
    QString pattern = prefix;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    pattern.append(u'%');
    QStringList result;
    FSql.prepare("SELECT domain FROM accounts WHERE domain LIKE ? ESCAPE '\\'"
                 " ORDER BY domain COLLATE NOCASE LIMIT ?")
        .bind(pattern, limit)
        .forEachRow([&](SqlStatement &row) { result.append(row.value(0).toString()); });
    return result;
}

void AccountStore::setOnline(qint64 sequence, const QString &address, int port, qint64 time,
                             const QString &seenAddress)
{
    FSql.prepare("UPDATE accounts SET online_address = ?, online_port = ?,"
                 " last_report = ?, online = 1, seen_address = ? WHERE sequence = ?")
        .bind(sqlText(address), port, time, sqlText(seenAddress), sequence)
        .execute();
}

bool AccountStore::hasDomainBelow(const QString &domain, qint64 except)
{
    QString pattern = domain;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return FSql
        .prepare("SELECT 1 FROM accounts WHERE domain LIKE ? ESCAPE '\\'"
                 " AND sequence <> ? LIMIT 1")
        .bind(QString(QStringLiteral("%.") + pattern), except)
        .exists();
}

qint64 AccountStore::countUnfinished()
{
    return fetchCount(FSql.prepare("SELECT COUNT(*) FROM accounts WHERE key_pending <> 0"));
}

qint64 AccountStore::countUnfinishedFrom(const QString &bucket)
{
    return fetchCount(
        FSql.prepare("SELECT COUNT(*) FROM accounts WHERE key_pending <> 0 AND created_from = ?")
            .bind(sqlText(bucket)));
}

QList<qint64> AccountStore::unfinishedCreatedBefore(qint64 time)
{
    return fetchSequences(
        FSql.prepare("SELECT sequence FROM accounts WHERE key_pending <> 0 AND created < ?")
            .bind(time));
}

void AccountStore::setApprovedDomain(qint64 sequence, const QString &domain)
{
    FSql.prepare("UPDATE accounts SET approved_domain = ? WHERE sequence = ?")
        .bind(sqlText(domain), sequence)
        .execute();
}

void AccountStore::setLastReport(qint64 sequence, qint64 time)
{
    FSql.prepare("UPDATE accounts SET last_report = ? WHERE sequence = ?")
        .bind(time, sequence)
        .execute();
}

void AccountStore::setOffline(qint64 sequence)
{
    FSql.prepare("UPDATE accounts SET online = 0 WHERE sequence = ?").bind(sequence).execute();
}

void AccountStore::setAllOffline()
{
    FSql.prepare("UPDATE accounts SET online = 0 WHERE online <> 0").execute();
}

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

void AccountStore::setProfile(qint64 sequence, const QString &domain, const QString &email,
                              const QString &userName, const QString &userInfo)
{
    FSql.prepare("UPDATE accounts SET domain = ?, email = ?, user_name = ?,"
                 " user_info = ? WHERE sequence = ?")
        .bind(sqlNullable(domain), sqlText(email), sqlText(userName), sqlText(userInfo), sequence)
        .execute();
}

void AccountStore::setLanguage(qint64 sequence, int language)
{
    FSql.prepare("UPDATE accounts SET language = ? WHERE sequence = ?")
        .bind(language, sequence)
        .execute();
}

void AccountStore::setKeyPending(qint64 sequence, bool pending)
{
    FSql.prepare("UPDATE accounts SET key_pending = ? WHERE sequence = ?")
        .bind(pending ? 1 : 0, sequence)
        .execute();
}

void AccountStore::remove(qint64 sequence)
{
    FSql.prepare("DELETE FROM accounts WHERE sequence = ?").bind(sequence).execute();
}
