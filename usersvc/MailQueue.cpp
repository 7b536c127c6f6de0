/*
 * Stores mails as rows and hands them out one at a time under a timed claim. A row is free when
 * both next_try and claimed_until have been reached; claiming moves claimed_until ahead, and the
 * holder then either removes the row or sets a new try, which also clears the claim. Times are
 * epoch seconds passed in by the caller, so instances sharing a table need clocks that roughly
 * agree.
 */
#include "usersvc/MailQueue.h"

namespace {
const char SQLiteSchema[] = "CREATE TABLE IF NOT EXISTS mail_queue ("
                            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " sender TEXT NOT NULL,"
                            " recipient TEXT NOT NULL,"
                            " subject TEXT NOT NULL,"
                            " body TEXT NOT NULL,"
                            " written INTEGER NOT NULL,"
                            " attempts INTEGER NOT NULL DEFAULT 0,"
                            " next_try INTEGER NOT NULL)";
const char PostgresSchema[] = "CREATE TABLE IF NOT EXISTS mail_queue ("
                              " id BIGSERIAL PRIMARY KEY,"
                              " sender TEXT NOT NULL,"
                              " recipient TEXT NOT NULL,"
                              " subject TEXT NOT NULL,"
                              " body TEXT NOT NULL,"
                              " written BIGINT NOT NULL,"
                              " attempts INTEGER NOT NULL DEFAULT 0,"
                              " next_try BIGINT NOT NULL,"
                              " claimed_until BIGINT NOT NULL DEFAULT 0)";
const char DueIndex[] = "CREATE INDEX IF NOT EXISTS mail_queue_due ON mail_queue(next_try)";
} // namespace

MailQueue::MailQueue(const QSqlDatabase &database)
    : FSql(QStringLiteral("database error: "), QStringLiteral("Internal service error"))
{
    FSql.attach(database);
    if (FSql.isPostgres()) {
        FSql.createMissing({QString::fromLatin1(PostgresSchema), QString::fromLatin1(DueIndex)});
        return;
    }
    FSql.execAll({QString::fromLatin1(SQLiteSchema), QString::fromLatin1(DueIndex)});
    // The SQLite table is created without claimed_until, and IF NOT EXISTS leaves an existing
    // table as it is. The column is therefore looked up by name (field 1 of table_info) and added
    // once, since adding it again would fail.
    bool claims = false;
    FSql.prepare("PRAGMA table_info(mail_queue)").forEachRow([&](SqlStatement &row) {
        claims = claims || row.value(1).toString() == u"claimed_until";
    });
    if (!claims)
        FSql.execAll({QStringLiteral(
            "ALTER TABLE mail_queue ADD COLUMN claimed_until INTEGER NOT NULL DEFAULT 0")});
}

qint64 MailQueue::add(const MailMessage &m, qint64 now)
{
    // The mail is due at once, as next_try is now. A message without a valid date is stored as
    // written now.
    return FSql
        .prepare("INSERT INTO mail_queue (sender, recipient, subject, body,"
                 " written, next_try) VALUES (?, ?, ?, ?, ?, ?) RETURNING id")
        .bind(sqlText(m.from), sqlText(m.to), sqlText(m.subject), sqlText(m.body),
              m.date.isValid() ? m.date.toSecsSinceEpoch() : now, now)
        .returnedId();
}

std::optional<MailQueue::Entry> MailQueue::claimNext(qint64 now)
{
    SqlStatement candidate =
        FSql.prepare("SELECT id FROM mail_queue WHERE next_try <= ? AND claimed_until <= ?"
                     " ORDER BY next_try, id LIMIT 1");
    // Only the instance whose update still finds the row unclaimed sends the mail.
    SqlStatement claim =
        FSql.prepare("UPDATE mail_queue SET claimed_until = ? WHERE id = ? AND claimed_until <= ?"
                     " RETURNING id, attempts, sender, recipient, subject, body, written");
    // Another instance can claim the candidate between the select and the update. The update then
    // returns no row and the next candidate is tried; after eight lost races the caller gets the
    // same answer as for an empty queue and has to ask again later.
    for (int race = 0; race < 8; ++race) {
        const QVariant id = candidate.bind(now, now).scalar();
        if (!id.isValid())
            return std::nullopt;
        // Claimed at 1000, the row is held until 1300 and can be claimed again from 1300 on.
        claim.bind(now + ClaimSecs, id, now).run();
        if (claim.next()) {
            Entry e;
            e.id = claim.value(0).toLongLong();
            e.attempts = claim.value(1).toInt();
            e.message.from = claim.value(2).toString();
            e.message.to = claim.value(3).toString();
            e.message.subject = claim.value(4).toString();
            e.message.body = claim.value(5).toString();
            e.message.date = QDateTime::fromSecsSinceEpoch(claim.value(6).toLongLong());
            claim.finish();
            return e;
        }
        claim.finish();
    }
    return std::nullopt;
}

void MailQueue::releaseClaims()
{
    FSql.prepare("UPDATE mail_queue SET claimed_until = 0 WHERE claimed_until <> 0").execute();
}

void MailQueue::remove(qint64 id)
{
    FSql.prepare("DELETE FROM mail_queue WHERE id = ?").bind(id).execute();
}

void MailQueue::retryAt(qint64 id, int attempts, qint64 when)
{
    // Clearing the claim matters: left in place, it would hold the mail back past a next_try that
    // comes sooner.
    FSql.prepare("UPDATE mail_queue SET attempts = ?, next_try = ?, claimed_until = 0"
                 " WHERE id = ?")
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
    // A row is free only at the later of its two times: next_try 1000 and claimed_until 1300 give
    // 200 seconds at now = 1100. An empty table yields NULL.
    const QVariant next =
        FSql.prepare("SELECT MIN(CASE WHEN claimed_until > next_try THEN claimed_until"
                     " ELSE next_try END) FROM mail_queue")
            .scalar();
    if (!next.isValid() || next.isNull())
        return -1;
    // Overdue mails give 0, so that a negative result means only an empty queue.
    return qMax<qint64>(0, next.toLongLong() - now);
}
