#include "usersvc/MailQueue.h"

#include "common/QuillonError.h"
#include "usersvc/RequestLog.h"

#include <QSqlError>

namespace {
const char Schema[] = "CREATE TABLE IF NOT EXISTS mail_queue ("
                      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " sender TEXT NOT NULL,"
                      " recipient TEXT NOT NULL,"
                      " subject TEXT NOT NULL,"
                      " body TEXT NOT NULL,"
                      " written INTEGER NOT NULL,"
                      " attempts INTEGER NOT NULL DEFAULT 0,"
                      " next_try INTEGER NOT NULL)";

[[noreturn]] void fail(const QSqlError &error)
{
    RequestLog::note(QStringLiteral("database error: ") + error.text());
    throw QuillonError(QStringLiteral("Internal service error"));
}

QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}
} // namespace

MailQueue::MailQueue(const QSqlDatabase &database) : FDatabase(database)
{
    QSqlQuery query(FDatabase);
    if (!query.exec(QString::fromLatin1(Schema)))
        fail(query.lastError());
}

QSqlQuery &MailQueue::prepared(const char *sql)
{
    auto it = FStatements.find(sql);
    if (it == FStatements.end()) {
        QSqlQuery query(FDatabase);
        query.setForwardOnly(true);
        if (!query.prepare(QString::fromLatin1(sql)))
            fail(query.lastError());
        it = FStatements.insert(sql, query);
    }
    return it.value();
}

void MailQueue::exec(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastError());
}

qint64 MailQueue::add(const MailMessage &m, qint64 now)
{
    QSqlQuery &q = prepared("INSERT INTO mail_queue (sender, recipient, subject, body, written,"
                            " next_try) VALUES (?, ?, ?, ?, ?, ?)");
    q.bindValue(0, text(m.from));
    q.bindValue(1, text(m.to));
    q.bindValue(2, text(m.subject));
    q.bindValue(3, text(m.body));
    q.bindValue(4, m.date.isValid() ? m.date.toSecsSinceEpoch() : now);
    q.bindValue(5, now);
    exec(q);
    const qint64 id = q.lastInsertId().toLongLong();
    q.finish();
    return id;
}

std::optional<MailQueue::Entry> MailQueue::nextDue(qint64 now)
{
    QSqlQuery &q = prepared("SELECT id, attempts, sender, recipient, subject, body, written"
                            " FROM mail_queue WHERE next_try <= ? ORDER BY next_try, id LIMIT 1");
    q.bindValue(0, now);
    exec(q);
    std::optional<Entry> result;
    if (q.next()) {
        Entry e;
        e.id = q.value(0).toLongLong();
        e.attempts = q.value(1).toInt();
        e.message.from = q.value(2).toString();
        e.message.to = q.value(3).toString();
        e.message.subject = q.value(4).toString();
        e.message.body = q.value(5).toString();
        e.message.date = QDateTime::fromSecsSinceEpoch(q.value(6).toLongLong());
        result = e;
    }
    q.finish();
    return result;
}

void MailQueue::remove(qint64 id)
{
    QSqlQuery &q = prepared("DELETE FROM mail_queue WHERE id = ?");
    q.bindValue(0, id);
    exec(q);
    q.finish();
}

void MailQueue::retryAt(qint64 id, int attempts, qint64 when)
{
    QSqlQuery &q = prepared("UPDATE mail_queue SET attempts = ?, next_try = ? WHERE id = ?");
    q.bindValue(0, attempts);
    q.bindValue(1, when);
    q.bindValue(2, id);
    exec(q);
    q.finish();
}

qint64 MailQueue::count()
{
    QSqlQuery &q = prepared("SELECT COUNT(*) FROM mail_queue");
    exec(q);
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

qint64 MailQueue::secondsToNext(qint64 now)
{
    QSqlQuery &q = prepared("SELECT MIN(next_try) FROM mail_queue");
    exec(q);
    qint64 wait = -1;
    if (q.next() && !q.value(0).isNull())
        wait = qMax<qint64>(0, q.value(0).toLongLong() - now);
    q.finish();
    return wait;
}
