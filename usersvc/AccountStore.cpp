#include "usersvc/AccountStore.h"

#include "common/QuillonError.h"
#include "usersvc/RequestLog.h"

#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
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

[[noreturn]] void fail(const QSqlError &error)
{
    RequestLog::note(QStringLiteral("database error: ") + error.text());
    throw QuillonError(QStringLiteral("Internal service error"));
}

void createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Qt binds a null QString as SQL NULL; the text columns hold '' instead.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}
} // namespace

AccountStore::AccountStore()
    : FConnectionName(QStringLiteral("quillon-usersvc-%1").arg(quintptr(this), 0, 16))
{}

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
    QSqlQuery pragma(QSqlDatabase::database(FConnectionName, false));
    // A committed change survives a crash of the service; only a power loss may undo the last.
    for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"})
        if (!pragma.exec(QString::fromLatin1(sql)))
            fail(pragma.lastError());
    createSchema();
}

void AccountStore::close()
{
    FStatements.clear();
    if (QSqlDatabase::contains(FConnectionName)) {
        QSqlDatabase::database(FConnectionName, false).close();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

QSqlDatabase AccountStore::database() const
{
    return QSqlDatabase::database(FConnectionName, false);
}

void AccountStore::createSchema()
{
    QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
    for (const char *sql : Schema)
        if (!query.exec(QString::fromLatin1(sql)))
            fail(query.lastError());
    addMissingColumns();
}

void AccountStore::addMissingColumns()
{
    QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
    if (!query.exec(QStringLiteral("PRAGMA table_info(accounts)")))
        fail(query.lastError());
    QStringList have;
    while (query.next())
        have.append(query.value(1).toString());
    query.finish();
    for (const auto &column : AddedColumns) {
        const QString name = QString::fromLatin1(column[0]);
        if (have.contains(name))
            continue;
        // Names and types are the constants above, never outside input.
        if (!query.exec(QStringLiteral("ALTER TABLE accounts ADD COLUMN %1 %2")
                            .arg(name, QString::fromLatin1(column[1]))))
            fail(query.lastError());
        // Domains served before approvals existed stay served; the operator may revoke them.
        if (name == u"approved_domain" &&
            !query.exec(QStringLiteral("UPDATE accounts SET approved_domain = domain"
                                       " WHERE domain IS NOT NULL")))
            fail(query.lastError());
    }
}

QSqlQuery &AccountStore::prepared(const char *sql)
{
    auto it = FStatements.find(sql);
    if (it == FStatements.end()) {
        QSqlQuery query(QSqlDatabase::database(FConnectionName, false));
        query.setForwardOnly(true);
        if (!query.prepare(QString::fromLatin1(sql)))
            fail(query.lastError());
        it = FStatements.insert(sql, query);
    }
    return it.value();
}

void AccountStore::exec(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastError());
}

void AccountStore::begin()
{
    // Take the write lock at once, so a concurrent writer cannot make this one fail half-way.
    exec(prepared("BEGIN IMMEDIATE"));
}

void AccountStore::commit()
{
    exec(prepared("COMMIT"));
}

void AccountStore::rollback()
{
    QSqlQuery &q = prepared("ROLLBACK");
    if (!q.exec())
        RequestLog::note(QStringLiteral("database error: ") + q.lastError().text());
}

qint64 AccountStore::insert(const Account &a)
{
    QSqlQuery &q = prepared(
        "INSERT INTO accounts (secret, domain, email, user_name, question, answer, user_info,"
        " language, key_pending, created, approved_domain, created_from)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bindValue(0, text(a.secret));
    q.bindValue(1, nullable(a.domain));
    q.bindValue(2, text(a.email));
    q.bindValue(3, text(a.userName));
    q.bindValue(4, text(a.question));
    q.bindValue(5, text(a.answer));
    q.bindValue(6, text(a.userInfo));
    q.bindValue(7, a.language);
    q.bindValue(8, a.keyPending ? 1 : 0);
    q.bindValue(9, a.created);
    q.bindValue(10, text(a.approvedDomain));
    q.bindValue(11, text(a.createdFrom));
    exec(q);
    const qint64 sequence = q.lastInsertId().toLongLong();
    q.finish();
    return sequence;
}

qint64 AccountStore::count()
{
    QSqlQuery &q = prepared("SELECT COUNT(*) FROM accounts");
    exec(q);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

std::optional<Account> AccountStore::fetchOne(QSqlQuery &q)
{
    exec(q);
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
    QSqlQuery &q = prepared(sql.constData());
    q.bindValue(0, sequence);
    return fetchOne(q);
}

std::optional<Account> AccountStore::findByDomain(const QString &domain)
{
    static const QByteArray sql = QByteArray(SelectColumns) + "WHERE domain = ?";
    QSqlQuery &q = prepared(sql.constData());
    q.bindValue(0, domain);
    return fetchOne(q);
}

QList<qint64> AccountStore::pendingSequences()
{
    return fetchSequences("SELECT sequence FROM accounts WHERE key_pending <> 0");
}

QList<qint64> AccountStore::sequencesWithDomain()
{
    return fetchSequences("SELECT sequence FROM accounts WHERE domain IS NOT NULL");
}

QList<qint64> AccountStore::fetchSequences(const char *sql)
{
    QSqlQuery &q = prepared(sql);
    exec(q);
    QList<qint64> result;
    while (q.next())
        result.append(q.value(0).toLongLong());
    q.finish();
    return result;
}

QStringList AccountStore::domainsWithPrefix(const QString &prefix, int limit)
{
    QString pattern = prefix;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    pattern.append(u'%');
    QSqlQuery &q = prepared("SELECT domain FROM accounts WHERE domain LIKE ? ESCAPE '\\'"
                            " ORDER BY domain COLLATE NOCASE LIMIT ?");
    q.bindValue(0, pattern);
    q.bindValue(1, limit);
    exec(q);
    QStringList result;
    while (q.next())
        result.append(q.value(0).toString());
    q.finish();
    return result;
}

void AccountStore::setOnline(qint64 sequence, const QString &address, int port, qint64 time,
                             const QString &seenAddress)
{
    QSqlQuery &q = prepared("UPDATE accounts SET online_address = ?, online_port = ?,"
                            " last_report = ?, online = 1, seen_address = ? WHERE sequence = ?");
    q.bindValue(0, text(address));
    q.bindValue(1, port);
    q.bindValue(2, time);
    q.bindValue(3, text(seenAddress));
    q.bindValue(4, sequence);
    exec(q);
}

bool AccountStore::hasDomainBelow(const QString &domain, qint64 except)
{
    QString pattern = domain;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    QSqlQuery &q = prepared("SELECT 1 FROM accounts WHERE domain LIKE ? ESCAPE '\\'"
                            " AND sequence <> ? LIMIT 1");
    q.bindValue(0, QString(QStringLiteral("%.") + pattern));
    q.bindValue(1, except);
    exec(q);
    const bool found = q.next();
    q.finish();
    return found;
}

qint64 AccountStore::countUnfinished()
{
    QSqlQuery &q = prepared("SELECT COUNT(*) FROM accounts WHERE key_pending <> 0");
    exec(q);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

qint64 AccountStore::countUnfinishedFrom(const QString &bucket)
{
    QSqlQuery &q =
        prepared("SELECT COUNT(*) FROM accounts WHERE key_pending <> 0 AND created_from = ?");
    q.bindValue(0, text(bucket));
    exec(q);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

QList<qint64> AccountStore::unfinishedCreatedBefore(qint64 time)
{
    QSqlQuery &q = prepared("SELECT sequence FROM accounts WHERE key_pending <> 0 AND created < ?");
    q.bindValue(0, time);
    exec(q);
    QList<qint64> result;
    while (q.next())
        result.append(q.value(0).toLongLong());
    q.finish();
    return result;
}

void AccountStore::setApprovedDomain(qint64 sequence, const QString &domain)
{
    QSqlQuery &q = prepared("UPDATE accounts SET approved_domain = ? WHERE sequence = ?");
    q.bindValue(0, text(domain));
    q.bindValue(1, sequence);
    exec(q);
}

void AccountStore::setLastReport(qint64 sequence, qint64 time)
{
    QSqlQuery &q = prepared("UPDATE accounts SET last_report = ? WHERE sequence = ?");
    q.bindValue(0, time);
    q.bindValue(1, sequence);
    exec(q);
}

void AccountStore::setOffline(qint64 sequence)
{
    QSqlQuery &q = prepared("UPDATE accounts SET online = 0 WHERE sequence = ?");
    q.bindValue(0, sequence);
    exec(q);
}

void AccountStore::setAllOffline()
{
    exec(prepared("UPDATE accounts SET online = 0 WHERE online <> 0"));
}

void AccountStore::setSecret(qint64 sequence, const QString &secret)
{
    QSqlQuery &q = prepared("UPDATE accounts SET secret = ? WHERE sequence = ?");
    q.bindValue(0, text(secret));
    q.bindValue(1, sequence);
    exec(q);
}

void AccountStore::setSecurity(qint64 sequence, const QString &email, const QString &question,
                               const QString &answer)
{
    QSqlQuery &q =
        prepared("UPDATE accounts SET email = ?, question = ?, answer = ? WHERE sequence = ?");
    q.bindValue(0, text(email));
    q.bindValue(1, text(question));
    q.bindValue(2, text(answer));
    q.bindValue(3, sequence);
    exec(q);
}

void AccountStore::setProfile(qint64 sequence, const QString &domain, const QString &email,
                              const QString &userName, const QString &userInfo)
{
    QSqlQuery &q = prepared("UPDATE accounts SET domain = ?, email = ?, user_name = ?,"
                            " user_info = ? WHERE sequence = ?");
    q.bindValue(0, nullable(domain));
    q.bindValue(1, text(email));
    q.bindValue(2, text(userName));
    q.bindValue(3, text(userInfo));
    q.bindValue(4, sequence);
    exec(q);
}

void AccountStore::setLanguage(qint64 sequence, int language)
{
    QSqlQuery &q = prepared("UPDATE accounts SET language = ? WHERE sequence = ?");
    q.bindValue(0, language);
    q.bindValue(1, sequence);
    exec(q);
}

void AccountStore::setKeyPending(qint64 sequence, bool pending)
{
    QSqlQuery &q = prepared("UPDATE accounts SET key_pending = ? WHERE sequence = ?");
    q.bindValue(0, pending ? 1 : 0);
    q.bindValue(1, sequence);
    exec(q);
}

void AccountStore::remove(qint64 sequence)
{
    QSqlQuery &q = prepared("DELETE FROM accounts WHERE sequence = ?");
    q.bindValue(0, sequence);
    exec(q);
}

AccountTransaction::~AccountTransaction()
{
    if (!FDone)
        FStore.rollback();
}

void AccountTransaction::commit()
{
    FStore.commit();
    FDone = true;
}
