/*
 * Decides how long a secret must wait by combining two throttles, one keyed by account and address
 * and one by address alone, with a table of pairs that recently succeeded. Callers ask waitFor()
 * first and report the outcome through failed() or succeeded(). A remembered pair is held back
 * only by its own failures.
 */
#include "usersvc/SignInGuard.h"

#include "usersvc/SqlStatement.h"

#include <algorithm>

namespace {
ServiceLimits withFreeAttempts(ServiceLimits limits, int freeAttempts)
{
    limits.freeAttempts = freeAttempts;
    return limits;
}

// A known-good pair is remembered for a month after its last right secret.
constexpr qint64 RememberSecs = 30 * 24 * 3600;
} // namespace

SignInGuard::SignInGuard(SqlConnection &sql, int kind, const ServiceLimits &limits,
                         int addressFreeAttempts)
    : FSql(&sql), FKind(kind), FRemember(RememberSecs), FPairs(sql, kind, limits),
      FAddresses(sql, kind + 1, withFreeAttempts(limits, addressFreeAttempts))
{}

// Account 42 and bucket "b" give "42@b"; the number holds no '@', so the first one ends it.
QString SignInGuard::pairKey(qint64 sequence, const QString &bucket)
{
    return QString::number(sequence) + u'@' + bucket;
}

qint64 SignInGuard::waitFor(qint64 sequence, const QString &bucket, qint64 now) const
{
    qint64 wait = 0;
    if (sequence > 0) {
        const QString pair = pairKey(sequence, bucket);
        wait = FPairs.waitFor(pair, now);
        // A remembered pair skips the address throttle but still serves the wait its own failures
        // earned.
        if (FSql->prepare("SELECT 1 FROM known_good WHERE kind = ? AND item = ?"
                          " AND good_until > ?")
                .bind(FKind, pair, now)
                .exists())
            return wait;
    }
    return std::max(wait, FAddresses.waitFor(bucket, now));
}

void SignInGuard::failed(qint64 sequence, const QString &bucket, qint64 now)
{
    FAddresses.failed(bucket, now);
    if (sequence > 0)
        FPairs.failed(pairKey(sequence, bucket), now);
}

void SignInGuard::succeeded(qint64 sequence, const QString &bucket, qint64 now)
{
    const QString pair = pairKey(sequence, bucket);
    // Only the pair's count is cleared; the failures of the address stay, so one right secret does
    // not reset guessing against other accounts.
    FPairs.succeeded(pair);
    FSql->prepare("INSERT INTO known_good (kind, item, good_until) VALUES (?, ?, ?)"
                  " ON CONFLICT (kind, item) DO UPDATE SET good_until = excluded.good_until")
        .bind(FKind, pair, now + FRemember)
        .execute();
}

void SignInGuard::prune(qint64 now)
{
    FPairs.prune(now);
    FAddresses.prune(now);
    FSql->prepare("DELETE FROM known_good WHERE kind = ? AND good_until <= ?")
        .bind(FKind, now)
        .execute();
}
