/*
 * Runs prepared SQL and keeps the connection usable when a PostgreSQL server drops it.
 * SqlConnection::prepare() caches a query by its text and hands out a SqlStatement that refers to
 * it; before running, that statement calls aboutToRun(), and on an error fail(), which logs and
 * throws. The connections attached under one database name share a Link with the transaction
 * depth, the loss flag and the record of possible commits. retryOnce() and reopenIfBroken() decide
 * from these whether to reopen and run work again, so attach() must come before transactions or
 * session settings.
 */
#include "usersvc/SqlStatement.h"

#include "common/QuillonError.h"
#include "usersvc/RequestLog.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <cstdio>
#include <libpq-fe.h>

namespace {
// PostgreSQL adds DETAIL lines that quote the offending values; the first line names the fault.
QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

// Joins the two texts with a space only when both have content, so a lone one gets no stray blank.
QString logText(const QSqlError &error)
{
    const QString database = firstLine(error.databaseText());
    const QString driver = firstLine(error.driverText());
    if (database.isEmpty() || driver.isEmpty())
        return database + driver;
    return database + u' ' + driver;
}

const QString Unreachable = QStringLiteral("The database cannot be reached; try again later");

// The driver frees each prepared statement on the server as it drops it; after the connection
// was lost each one says it could not, one line per statement, telling nothing new.
std::atomic<QtMessageHandler> outerHandler{nullptr};

void withoutFreeingNoise(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(u"Unable to free statement"))
        return;
    // A null outer handler means Qt's default one was installed, which cannot be called through a
    // pointer, so the text is formatted and printed here.
    if (const QtMessageHandler outer = outerHandler.load())
        outer(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
} // namespace

SqlStatement &SqlStatement::bindName(const QString &placeholder, const QVariant &value)
{
    FQuery.bindValue(placeholder, value);
    return *this;
}

SqlStatement &SqlStatement::run()
{
    // Marked before the statement runs, because a write whose answer is lost may still have taken
    // effect.
    FConnection.aboutToRun(FQuery);
    if (!FQuery.exec())
        FConnection.fail(FQuery.lastError());
    return *this;
}

void SqlStatement::execute()
{
    run();
    FQuery.finish();
}

namespace {
// PostgreSQL's unique_violation; SQLite's extended SQLITE_CONSTRAINT_UNIQUE and
// SQLITE_CONSTRAINT_PRIMARYKEY, or the plain SQLITE_CONSTRAINT of older drivers.
bool isUniqueViolation(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == u"23505" || code == u"2067" || code == u"1555" || code == u"19";
}
} // namespace

// Calls exec() itself instead of run(), since run() would turn the refused row into an exception.
bool SqlStatement::executeUnique()
{
    FConnection.aboutToRun(FQuery);
    if (!FQuery.exec()) {
        const QSqlError error = FQuery.lastError();
        if (isUniqueViolation(error)) {
            FQuery.finish();
            return false;
        }
        FConnection.fail(error);
    }
    FQuery.finish();
    return true;
}

qint64 SqlStatement::returnedIdUnique()
{
    FConnection.aboutToRun(FQuery);
    // SQLite reports the refused row only when the first row is fetched.
    const bool ran = FQuery.exec();
    if (!ran || !FQuery.next()) {
        // Taken before finish(), so releasing the query cannot disturb it. No row and no unique
        // violation is a failure here as well, which keeps 0 for the refused row.
        const QSqlError error = FQuery.lastError();
        FQuery.finish();
        if (isUniqueViolation(error))
            return 0;
        FConnection.fail(error);
    }
    const qint64 id = FQuery.value(0).toLongLong();
    FQuery.finish();
    return id;
}

QVariant SqlStatement::scalar()
{
    run();
    // Read before finish(), which discards the row.
    const QVariant result = FQuery.next() ? FQuery.value(0) : QVariant();
    FQuery.finish();
    return result;
}

bool SqlStatement::exists()
{
    run();
    const bool found = FQuery.next();
    FQuery.finish();
    return found;
}

qint64 SqlStatement::returnedId()
{
    run();
    if (!FQuery.next())
        FConnection.fail(FQuery.lastError());
    const qint64 id = FQuery.value(0).toLongLong();
    FQuery.finish();
    return id;
}

SqlConnection::SqlConnection(QString logPrefix, QString message)
    : FLogPrefix(std::move(logPrefix)), FMessage(std::move(message))
{}

// The map holds weak pointers, so a Link ends with its last SqlConnection and a later attach()
// under the same name starts with a fresh one. The mutex guards the map alone; the Link's fields
// are used without a lock, so connections that share one belong on one thread.
std::shared_ptr<SqlConnection::Link> SqlConnection::linkOf(const QString &connectionName)
{
    static QMutex mutex;
    static std::unordered_map<QString, std::weak_ptr<Link>> links;
    const QMutexLocker lock(&mutex);
    std::weak_ptr<Link> &entry = links[connectionName];
    std::shared_ptr<Link> link = entry.lock();
    if (!link) {
        link = std::make_shared<Link>();
        entry = link;
    }
    return link;
}

void SqlConnection::attach(const QSqlDatabase &database)
{
    // Leaves the former Link first, so that this object is not listed in two and no statement
    // prepared on the former database remains.
    detach();
    FDatabase = database;
    FLink = linkOf(database.connectionName());
    FLink->members.push_back(this);
}

bool SqlConnection::isPostgres() const
{
    return FDatabase.driverName() == u"QPSQL";
}

// Stores the list for the shared connection, replacing any earlier one, and runs nothing itself;
// reopenIfBroken() runs it after opening.
void SqlConnection::setSessionStatements(const QStringList &statements)
{
    FLink->sessionStatements = statements;
}

namespace {
PGconn *postgresConnection(const QSqlDatabase &database)
{
    if (!database.isValid() || database.driverName() != u"QPSQL")
        return nullptr;
    const QVariant handle = database.driver()->handle();
    // The driver names the type by its struct or by its typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    // The variant stores the pointer itself, so its data is the address of a PGconn pointer and
    // needs one dereference.
    return *static_cast<PGconn *const *>(handle.constData());
}

// The server ended the session (a shutdown, a fail-over) or the link to it failed.
bool isConnectionLoss(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // The prefix takes the whole 08 class, such as 08006; the 57P codes are matched exactly,
    // because others in class 57 do not mean a lost session.
    return code.startsWith(u"08") || code == u"57P01" || code == u"57P02" || code == u"57P03";
}
} // namespace

// Other engines are never reported as broken, which also keeps retryOnce() from repeating their
// work. For PostgreSQL, a loss already noted counts even while libpq still thinks the link is
// good, and a missing handle counts as broken.
bool SqlConnection::isBroken() const
{
    if (!isPostgres())
        return false;
    if (FLink && FLink->lost)
        return true;
    PGconn *connection = postgresConnection(FDatabase);
    return !connection || PQstatus(connection) == CONNECTION_BAD;
}

void SqlConnection::noteFailure(const QSqlError &error) const
{
    if (!FLink || !isPostgres())
        return;
    if (isConnectionLoss(error)) {
        FLink->lost = true;
        return;
    }
    // A closed socket shows only once read: reading now tells a lost connection from a
    // refused statement.
    if (PGconn *connection = postgresConnection(FDatabase))
        if (PQstatus(connection) == CONNECTION_OK && !PQconsumeInput(connection))
            FLink->lost = PQstatus(connection) == CONNECTION_BAD;
}

void SqlConnection::reopenIfBroken()
{
    // Inside a transaction nothing is reopened: the statements before the loss are gone, and
    // continuing on a new session would apply just the rest.
    if (!FLink || FLink->depth > 0 || !isBroken())
        return;
    // The prepared statements of every SqlConnection on the old connection go with it.
    outerHandler = qInstallMessageHandler(withoutFreeingNoise);
    // Covers the other SqlConnections on this Link too, whose queries would otherwise point at a
    // session that no longer exists.
    for (SqlConnection *member : FLink->members)
        member->FStatements.clear();
    // The handler is process-wide, so it is replaced just while the statements are dropped. The
    // exchange returns the saved handler; null restores Qt's default.
    qInstallMessageHandler(outerHandler.exchange(nullptr));
    // Cleared before opening. If the open fails, isBroken() goes by the libpq handle from then on.
    FLink->lost = false;
    FDatabase.close();
    if (!FDatabase.open()) {
        // The client library's text names the host and the fault, never a password.
        RequestLog::note(FLogPrefix + QStringLiteral("cannot reconnect: ") +
                         firstLine(FDatabase.lastError().text()));
        throw QuillonError(Unreachable);
    }
    RequestLog::note(FLogPrefix + QStringLiteral("connection lost, opened again"));
    // A new session starts with default settings, so the stored ones are applied before other
    // statements use it.
    QSqlQuery query(FDatabase);
    for (const QString &sql : FLink->sessionStatements)
        if (!query.exec(sql))
            fail(query.lastError());
}

void SqlConnection::detach()
{
    FStatements.clear();
    FDatabase = QSqlDatabase();
    // Without this a later reopening would clear the statements of an object that may already be
    // destroyed.
    if (FLink)
        std::erase(FLink->members, this);
    FLink.reset();
}

SqlStatement SqlConnection::prepare(const QString &sql)
{
    // Calls reopen in retryOnce(), where no statement of theirs is in use any more.
    if (FLink && FLink->calls == 0)
        reopenIfBroken();
    // The key is the exact SQL text. Two handles for the same text share one query, so running the
    // second ends the reading of the first.
    auto it = FStatements.find(sql);
    if (it == FStatements.end()) {
        QSqlQuery query(FDatabase);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query.lastError());
        it = FStatements.emplace(sql, std::move(query)).first;
    }
    return SqlStatement(it->second, *this);
}

// Inside a transaction nothing is marked, as commit() does that. Outside one, text that does not
// begin with SELECT counts as a write, even a WITH query that just reads; the cost is a retry not
// taken.
void SqlConnection::aboutToRun(const QSqlQuery &query) const
{
    if (FLink && FLink->depth == 0 && !FLink->mayHaveCommitted &&
        !query.lastQuery().trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        FLink->mayHaveCommitted = true;
}

// Runs in list order and stops at the first failure, which throws; outside a transaction the
// earlier statements stay applied.
void SqlConnection::execAll(const QStringList &statements)
{
    if (FLink && FLink->calls == 0)
        reopenIfBroken();
    QSqlQuery query(FDatabase);
    for (const QString &sql : statements) {
        if (FLink && FLink->depth == 0)
            FLink->mayHaveCommitted = true;
        if (!query.exec(sql))
            fail(query.lastError());
    }
}

void SqlConnection::createMissing(const QStringList &statements)
{
    if (!isPostgres()) {
        execAll(statements);
        return;
    }
    static const QRegularExpression named(QStringLiteral("IF NOT EXISTS (\\w+)"));
    QStringList missing;
    SqlStatement exists = prepare("SELECT to_regclass(?) IS NOT NULL");
    for (const QString &sql : statements) {
        const QRegularExpressionMatch m = named.match(sql);
        // A statement without the IF NOT EXISTS name is run anyway. For "CREATE INDEX IF NOT
        // EXISTS a ON b" the captured name is a, and to_regclass gives NULL when there is no such
        // relation.
        if (!m.hasMatch() || !exists.bind(m.captured(1)).scalar().toBool())
            missing.append(sql);
    }
    execAll(missing);
}

void SqlConnection::begin()
{
    if (FLink->depth == 0) {
        if (FLink->calls == 0)
            reopenIfBroken();
        if (!FBeginStatement.isEmpty())
            prepare(FBeginStatement).execute();
        else if (!FDatabase.transaction())
            fail(FDatabase.lastError());
    }
    // Raised after the database has accepted the start, so a begin that throws leaves the depth
    // unchanged.
    ++FLink->depth;
}

void SqlConnection::commit()
{
    // A nested commit, say at depth 2, just lowers the depth to 1; the work becomes permanent when
    // the outermost one commits.
    if (FLink->depth > 1) {
        --FLink->depth;
        return;
    }
    // A commit whose answer is lost may have happened.
    FLink->mayHaveCommitted = true;
    if (!FBeginStatement.isEmpty())
        prepare("COMMIT").execute();
    else if (!FDatabase.commit())
        fail(FDatabase.lastError());
    // Reached only on success. When fail() throws, the depth stays 1 and the rollback in
    // ~SqlTransaction still ends the transaction.
    FLink->depth = 0;
}

void SqlConnection::rollback()
{
    if (FLink->depth > 1) {
        --FLink->depth;
        return;
    }
    // Set to zero before the attempt, so that even a failed rollback leaves retryOnce() free to
    // reopen the connection.
    FLink->depth = 0;
    // An open read would keep the transaction from ending.
    for (auto &entry : FStatements)
        entry.second.finish();
    bool rolledBack = false;
    QSqlError error;
    if (!FBeginStatement.isEmpty()) {
        // Uses its own query, because prepare() and run() report errors through fail(), which
        // throws.
        QSqlQuery query(FDatabase);
        rolledBack = query.exec(QStringLiteral("ROLLBACK"));
        error = query.lastError();
    } else {
        rolledBack = FDatabase.rollback();
        error = FDatabase.lastError();
    }
    if (!rolledBack) {
        // A rollback is often what first shows a lost connection, so the loss is recorded although
        // no exception follows.
        noteFailure(error);
        RequestLog::note(FLogPrefix + logText(error));
    }
}

void SqlConnection::fail(const QSqlError &error) const
{
    // Must come before isBroken() below, which reads the flag set here to choose between the
    // unreachable text and the fixed message.
    noteFailure(error);
    RequestLog::note(FLogPrefix + logText(error));
    throw QuillonError(isBroken() ? Unreachable : FMessage);
}
