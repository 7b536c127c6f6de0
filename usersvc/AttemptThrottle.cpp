/*
 * Keeps a row per kind and key with its failure count, last failure and the time its wait ends.
 * failed() raises the count and sets the wait, waitFor() reads what is left of it, and succeeded()
 * and prune() delete rows, so the key's next failure counts as its first.
 */
#include "usersvc/AttemptThrottle.h"

#include "usersvc/SqlStatement.h"

#include <algorithm>

qint64 AttemptThrottle::waitFor(const QString &key, qint64 now) const
{
    const QVariant until =
        FSql->prepare("SELECT wait_until FROM attempts WHERE kind = ? AND item = ?")
            .bind(FKind, key)
            .scalar();
    return until.isValid() ? std::max<qint64>(0, until.toLongLong() - now) : 0;
}

void AttemptThrottle::failed(const QString &key, qint64 now)
{
    const qint64 quiet = 2 * qint64(FLimits.maxDelaySecs);
    // One statement, so failures counted at the same moment by two instances both count; a
    // count that went quiet for long starts again.
    const QVariant failures =
        FSql->prepare("INSERT INTO attempts (kind, item, failures, last_failure, wait_until)"
                      " VALUES (?, ?, 1, ?, 0) ON CONFLICT (kind, item) DO UPDATE SET"
                      " failures = CASE WHEN attempts.last_failure < ? THEN 1"
                      " ELSE attempts.failures + 1 END,"
                      " wait_until = CASE WHEN attempts.last_failure < ? THEN 0"
                      " ELSE attempts.wait_until END,"
                      " last_failure = ? RETURNING failures")
            .bind(FKind, key, now, now - quiet, now - quiet, now)
            .scalar();
    const int over = failures.toInt() - FLimits.freeAttempts;
    if (over < 0)
        return;
    // The delay doubles from failure number freeAttempts on: with freeAttempts 5 and
    // firstDelaySecs 2, failure 5 waits 2 s and failure 7 waits 2 << 2 = 8 s. Capping the shift at
    // 30 keeps the 64-bit value from overflowing before maxDelaySecs bounds it.
    const qint64 delay = std::min<qint64>(qint64(FLimits.firstDelaySecs) << std::min(over, 30),
                                          FLimits.maxDelaySecs);
    FSql->prepare("UPDATE attempts SET wait_until = ? WHERE kind = ? AND item = ?")
        .bind(now + delay, FKind, key)
        .execute();
}

void AttemptThrottle::succeeded(const QString &key)
{
    FSql->prepare("DELETE FROM attempts WHERE kind = ? AND item = ?").bind(FKind, key).execute();
}

void AttemptThrottle::prune(qint64 now)
{
    // The same window as in failed(), so a deleted row is one whose count would have restarted at
    // 1 anyway.
    FSql->prepare("DELETE FROM attempts WHERE kind = ? AND last_failure < ?")
        .bind(FKind, now - 2 * qint64(FLimits.maxDelaySecs))
        .execute();
}
