#pragma once

#include "common/QuillonError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <unordered_map>
#include <vector>

class QSqlError;
class SqlConnection;

// Qt binds a null QString as SQL NULL; NOT NULL text columns hold '' instead.
inline QVariant sqlText(const QString &value)
{
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

// An empty text as SQL NULL, for columns where NULL means "none".
inline QVariant sqlNullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// One prepared statement of a SqlConnection: bind, run, read. Every failure goes through the
// connection's one error path.
class SqlStatement
{
public:
    SqlStatement(QSqlQuery &query, const SqlConnection &connection)
        : FQuery(query), FConnection(connection)
    {}

    // Binds the values to the positional placeholders, in order from the first.
    template <typename... Values> SqlStatement &bind(const Values &...values)
    {
        int index = 0;
        (FQuery.bindValue(index++, QVariant(values)), ...);
        return *this;
    }
    SqlStatement &bindName(const QString &placeholder, const QVariant &value);

    // Runs the statement and keeps its rows for next() and value().
    SqlStatement &run();
    // Runs a statement whose rows nobody reads, and releases it.
    void execute();
    // As execute(), but a unique index that refuses the row returns false instead of failing.
    // On PostgreSQL the transaction is spoilt then: the caller ends it.
    bool executeUnique();
    // The first column of the first row, or an invalid value when there is no row.
    QVariant scalar();
    // Whether the statement yields any row.
    bool exists();
    // The id an INSERT ... RETURNING id hands back; no row is a failure.
    qint64 returnedId();
    // As returnedId(), but 0 when a unique index refuses the row (see executeUnique()).
    qint64 returnedIdUnique();
    // Runs the statement and calls read(*this) on every row.
    template <typename Read> void forEachRow(Read read)
    {
        run();
        while (FQuery.next())
            read(*this);
        FQuery.finish();
    }

    bool next() { return FQuery.next(); }
    QVariant value(int column) const { return FQuery.value(column); }
    QVariant lastInsertId() const { return FQuery.lastInsertId(); }
    void finish() { FQuery.finish(); }

private:
    QSqlQuery &FQuery;
    const SqlConnection &FConnection;
};

// The statements of one database connection, each prepared once and run with bound values so
// that no outside text ever becomes SQL. A failure logs the driver's first lines under
// logPrefix and throws a QuillonError with the fixed message, so neither the caller nor a
// client ever sees a bound value (a key, an answer) in an error.
class SqlConnection
{
public:
    SqlConnection(QString logPrefix, QString message);
    ~SqlConnection() { detach(); }
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // Every SqlConnection attached to one named database shares its transaction and its
    // reopening: they are one connection to the server.
    void attach(const QSqlDatabase &database);
    // The two engines differ in a few words of SQL; the callers pick by this.
    bool isPostgres() const;
    // Session settings, run again whenever the connection is opened anew.
    void setSessionStatements(const QStringList &statements);
    // The server's connection is lost (a restart, a fail-over); the next statement outside a
    // transaction opens it again.
    bool isBroken() const;
    // Runs work. When it fails because the connection broke and nothing it did can have been
    // committed (reads, and transactions that the loss rolled back), opens the connection again
    // and runs work once more; a write is never applied twice. Nested calls run once, as part
    // of the outermost.
    template <typename Work> auto retryOnce(Work work) -> decltype(work())
    {
        if (!FLink || FLink->calls > 0)
            return work();
        // Known lost since the last call: open it again first, or say it cannot be reached.
        reopenIfBroken();
        for (int attempt = 0;; ++attempt) {
            {
                const CallScope scope(*FLink);
                try {
                    return work();
                } catch (const QuillonError &) {
                    if (attempt > 0 || FLink->mayHaveCommitted || FLink->depth > 0 || !isBroken())
                        throw;
                }
            }
            reopenIfBroken();
        }
    }
    // Drops the prepared statements and the reference to the connection, so it can be removed.
    void detach();
    QSqlDatabase database() const { return FDatabase; }

    SqlStatement prepare(const QString &sql);
    SqlStatement prepare(const char *sql) { return prepare(QString::fromLatin1(sql)); }
    // Fixed statements without values (schema, pragmas), run as they stand.
    void execAll(const QStringList &statements);
    // CREATE ... IF NOT EXISTS statements: on PostgreSQL only those whose object is missing
    // run, since CREATE INDEX locks its table even when the index exists, and a start would
    // wait for every running transaction on it.
    void createMissing(const QStringList &statements);

    // By default the driver's transactions; with a begin statement (SQLite's BEGIN IMMEDIATE)
    // that statement, then COMMIT or ROLLBACK, run as SQL.
    void setBeginStatement(const QString &sql) { FBeginStatement = sql; }
    // Transactions nest: only the outermost begins, commits or rolls back.
    void begin();
    void commit();
    // Never throws; a failure is only logged.
    void rollback();

    [[noreturn]] void fail(const QSqlError &error) const;
    // Before a statement runs: one outside a transaction that is not a plain read may commit.
    void aboutToRun(const QSqlQuery &query) const;

private:
    // What the SqlConnections on one server connection share.
    struct Link
    {
        // The SqlConnections attached to it, whose prepared statements a reopening drops.
        std::vector<SqlConnection *> members;
        int depth = 0;
        // Nesting of retryOnce(), and whether its call may have committed anything yet.
        int calls = 0;
        bool mayHaveCommitted = false;
        // A failure showed that the server ended the session.
        bool lost = false;
        QStringList sessionStatements;
    };
    struct CallScope
    {
        explicit CallScope(Link &link) : FLink(link)
        {
            ++FLink.calls;
            FLink.mayHaveCommitted = false;
        }
        ~CallScope() { --FLink.calls; }
        CallScope(const CallScope &) = delete;
        CallScope &operator=(const CallScope &) = delete;
        Link &FLink;
    };
    static std::shared_ptr<Link> linkOf(const QString &connectionName);
    void noteFailure(const QSqlError &error) const;
    // Outside a transaction: opens a broken connection again, or throws the unreachable fault.
    void reopenIfBroken();

    QSqlDatabase FDatabase;
    QString FLogPrefix;
    QString FMessage;
    QString FBeginStatement;
    // Node-based, so a statement in use stays put while others are prepared.
    std::unordered_map<QString, QSqlQuery> FStatements;
    std::shared_ptr<Link> FLink;
};

// Rolls back unless committed, so a failed operation leaves the database as it was.
class SqlTransaction
{
public:
    explicit SqlTransaction(SqlConnection &connection) : FConnection(connection)
    {
        FConnection.begin();
    }
    ~SqlTransaction()
    {
        if (!FDone)
            FConnection.rollback();
    }
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    void commit()
    {
        FConnection.commit();
        FDone = true;
    }

private:
    SqlConnection &FConnection;
    bool FDone = false;
};
