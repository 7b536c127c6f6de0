/*
 * Keeps one row per event and counts rows in a sliding hour, with the caller supplying the time.
 */
#include "usersvc/HourlyCount.h"

#include "usersvc/SqlStatement.h"

qint64 HourlyCount::recent(SqlConnection &sql, Kind kind, const QString &key, qint64 now)
{
    // The window excludes its start: at now = 10000 it holds 6401 to 10000, and prune deletes up
    // to 6400, so pruning never lowers this count.
    const QVariant n = sql.prepare("SELECT COUNT(*) FROM hourly_events"
                                   " WHERE kind = ? AND item = ? AND at > ? AND at <= ?")
                           .bind(int(kind), key, now - Hour, now)
                           .scalar();
    return n.isValid() ? n.toLongLong() : 0;
}

void HourlyCount::add(SqlConnection &sql, Kind kind, const QString &key, qint64 now)
{
    sql.prepare("INSERT INTO hourly_events (kind, item, at) VALUES (?, ?, ?)")
        .bind(int(kind), key, now)
        .execute();
}

void HourlyCount::prune(SqlConnection &sql, qint64 now)
{
    sql.prepare("DELETE FROM hourly_events WHERE at <= ?").bind(now - Hour).execute();
}
