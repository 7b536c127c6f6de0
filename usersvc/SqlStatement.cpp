#include "usersvc/SqlStatement.h"

#include "common/QuillonError.h"
#include "usersvc/RequestLog.h"

#include <QSqlError>

namespace {
// PostgreSQL adds DETAIL lines that quote the offending values; the first line names the fault.
QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

QString logText(const QSqlError &error)
{
    const QString database = firstLine(error.databaseText());
    const QString driver = firstLine(error.driverText());
    if (database.isEmpty() || driver.isEmpty())
        return database + driver;
    return database + u' ' + driver;
}
} // namespace

SqlStatement &SqlStatement::bindName(const QString &placeholder, const QVariant &value)
{
    FQuery.bindValue(placeholder, value);
    return *this;
}

SqlStatement &SqlStatement::run()
{
    if (!FQuery.exec())
        FConnection.fail(FQuery.lastError());
    return *this;
}

void SqlStatement::execute()
{
    run();
    FQuery.finish();
}

bool SqlStatement::executeUnique()
{
    if (!FQuery.exec()) {
        const QSqlError error = FQuery.lastError();
        // PostgreSQL's unique_violation; SQLite's extended SQLITE_CONSTRAINT_UNIQUE and
        // SQLITE_CONSTRAINT_PRIMARYKEY, or the plain SQLITE_CONSTRAINT of older drivers.
        const QString code = error.nativeErrorCode();
        if (code == u"23505" || code == u"2067" || code == u"1555" || code == u"19") {
            FQuery.finish();
            return false;
        }
        FConnection.fail(error);
    }
    FQuery.finish();
    return true;
}

QVariant SqlStatement::scalar()
{
    run();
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

void SqlConnection::attach(const QSqlDatabase &database)
{
    detach();
    FDatabase = database;
}

bool SqlConnection::isPostgres() const
{
    return FDatabase.driverName() == u"QPSQL";
}

void SqlConnection::detach()
{
    FStatements.clear();
    FDatabase = QSqlDatabase();
    FDepth = 0;
}

SqlStatement SqlConnection::prepare(const QString &sql)
{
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

void SqlConnection::execAll(const QStringList &statements)
{
    QSqlQuery query(FDatabase);
    for (const QString &sql : statements)
        if (!query.exec(sql))
            fail(query.lastError());
}

void SqlConnection::begin()
{
    if (FDepth == 0) {
        if (!FBeginStatement.isEmpty())
            prepare(FBeginStatement).execute();
        else if (!FDatabase.transaction())
            fail(FDatabase.lastError());
    }
    ++FDepth;
}

void SqlConnection::commit()
{
    if (FDepth > 1) {
        --FDepth;
        return;
    }
    if (!FBeginStatement.isEmpty())
        prepare("COMMIT").execute();
    else if (!FDatabase.commit())
        fail(FDatabase.lastError());
    FDepth = 0;
}

void SqlConnection::rollback()
{
    if (FDepth > 1) {
        --FDepth;
        return;
    }
    FDepth = 0;
    // An open read would keep the transaction from ending.
    for (auto &entry : FStatements)
        entry.second.finish();
    bool rolledBack = false;
    QSqlError error;
    if (!FBeginStatement.isEmpty()) {
        QSqlQuery query(FDatabase);
        rolledBack = query.exec(QStringLiteral("ROLLBACK"));
        error = query.lastError();
    } else {
        rolledBack = FDatabase.rollback();
        error = FDatabase.lastError();
    }
    if (!rolledBack)
        RequestLog::note(FLogPrefix + logText(error));
}

void SqlConnection::fail(const QSqlError &error) const
{
    RequestLog::note(FLogPrefix + logText(error));
    throw QuillonError(FMessage);
}
