/*
 * Keeps sessions as database rows that count as live while last_seen is later than now minus
 * Lifetime. The caller passes in the time, and the queries here apply the same cutoff: with now =
 * 10000 it is 6400, so a session seen at 6401 is live and one seen at 6400 has expired. Expired
 * rows stay in the table until they are deleted, which a sweep does by listing ids with expired()
 * and claiming each with takeExpired().
 */
#include "usersvc/SessionTable.h"

#include "usersvc/SqlStatement.h"

#include <QRandomGenerator>

qint32 SessionTable::open(qint64 sequence, qint32 ranNum, qint64 now)
{
    auto *random = QRandomGenerator::system();
    SqlStatement insert =
        FSql.prepare("INSERT INTO sessions (user_id, sequence, ran_num, last_seen)"
                     " VALUES (?, ?, ?, ?) ON CONFLICT (user_id) DO NOTHING RETURNING user_id");
    // A taken id makes the insert return no row, so scalar() is invalid and another id is drawn.
    // The database settles the collision, so two instances cannot end up with the same id.
    for (;;) {
        const qint32 id = qint32(random->bounded(1u, 0x7fffffffu));
        if (insert.bind(id, sequence, ranNum, now).scalar().isValid())
            return id;
    }
}

namespace {
// Reads the columns by position, so each SELECT or RETURNING list passed in must keep the order
// user_id, sequence, ran_num, last_seen. No row gives an empty result.
std::optional<Session> readSession(SqlStatement &q)
{
    q.run();
    std::optional<Session> result;
    if (q.next())
        result = Session{q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toInt(),
                         q.value(3).toLongLong()};
    q.finish();
    return result;
}
} // namespace

std::optional<Session> SessionTable::find(qint32 userId, qint32 ranNum, qint64 now)
{
    SqlStatement q = FSql.prepare("SELECT user_id, sequence, ran_num, last_seen FROM sessions"
                                  " WHERE user_id = ? AND ran_num = ? AND last_seen > ?");
    q.bind(userId, ranNum, now - Lifetime);
    return readSession(q);
}

// An expired session does not match and so cannot be revived, even if its row is still there.
std::optional<Session> SessionTable::touch(qint32 userId, qint32 ranNum, qint64 now)
{
    SqlStatement q = FSql.prepare("UPDATE sessions SET last_seen = ?"
                                  " WHERE user_id = ? AND ran_num = ? AND last_seen > ?"
                                  " RETURNING user_id, sequence, ran_num, last_seen");
    q.bind(now, userId, ranNum, now - Lifetime);
    return readSession(q);
}

void SessionTable::close(qint32 userId)
{
    FSql.prepare("DELETE FROM sessions WHERE user_id = ?").bind(userId).execute();
}

void SessionTable::closeAccount(qint64 sequence)
{
    FSql.prepare("DELETE FROM sessions WHERE sequence = ?").bind(sequence).execute();
}

// The ids are only candidates: a session may be touched or removed before the caller gets to it,
// so takeExpired() checks again.
QList<qint32> SessionTable::expired(qint64 now, int limit)
{
    QList<qint32> ids;
    FSql.prepare("SELECT user_id FROM sessions WHERE last_seen <= ? ORDER BY last_seen LIMIT ?")
        .bind(now - Lifetime, limit)
        .forEachRow([&](SqlStatement &q) { ids.append(q.value(0).toInt()); });
    return ids;
}

std::optional<Session> SessionTable::takeExpired(qint32 userId, qint64 now)
{
    SqlStatement q = FSql.prepare("DELETE FROM sessions WHERE user_id = ? AND last_seen <= ?"
                                  " RETURNING user_id, sequence, ran_num, last_seen");
    q.bind(userId, now - Lifetime);
    return readSession(q);
}

void SessionTable::clear()
{
    FSql.prepare("DELETE FROM sessions").execute();
}

int SessionTable::count(qint64 now)
{
    const QVariant n =
        FSql.prepare("SELECT COUNT(*) FROM sessions WHERE last_seen > ?").bind(now - Lifetime)
            .scalar();
    return n.isValid() ? n.toInt() : 0;
}
