#include "usersvc/MailQueue.h"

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
} // namespace

MailQueue::MailQueue(const QSqlDatabase &database)
    : FSql(QStringLiteral("database error: "), QStringLiteral("Internal service error"))
{
    FSql.attach(database);
    FSql.execAll({QString::fromLatin1(Schema)});
}

qint64 MailQueue::add(const MailMessage &m, qint64 now)
{
    SqlStatement q = FSql.prepare("INSERT INTO mail_queue (sender, recipient, subject, body,"
                                  " written, next_try) VALUES (?, ?, ?, ?, ?, ?)");
    q.bind(sqlText(m.from), sqlText(m.to), sqlText(m.subject), sqlText(m.body),
           m.date.isValid() ? m.date.toSecsSinceEpoch() : now, now);
    q.run();
    const qint64 id = q.lastInsertId().toLongLong();
    q.finish();
    return id;
}

std::optional<MailQueue::Entry> MailQueue::nextDue(qint64 now)
{
    SqlStatement q =
        FSql.prepare("SELECT id, attempts, sender, recipient, subject, body, written"
                     " FROM mail_queue WHERE next_try <= ? ORDER BY next_try, id LIMIT 1");
    q.bind(now).run();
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
    FSql.prepare("DELETE FROM mail_queue WHERE id = ?").bind(id).execute();
}

void MailQueue::retryAt(qint64 id, int attempts, qint64 when)
{
    FSql.prepare("UPDATE mail_queue SET attempts = ?, next_try = ? WHERE id = ?")
        .bind(attempts, when, id)
        .execute();
}

qint64 MailQueue::count()
{
    const QVariant n = FSql.prepare("SELECT COUNT(*) FROM mail_queue").scalar();
    return n.isValid() ? n.toLongLong() : 0;
}

qint64 MailQueue::secondsToNext(qint64 now)
{
    const QVariant next = FSql.prepare("SELECT MIN(next_try) FROM mail_queue").scalar();
    if (!next.isValid() || next.isNull())
        return -1;
    return qMax<qint64>(0, next.toLongLong() - now);
}
