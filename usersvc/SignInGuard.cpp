#include "usersvc/SignInGuard.h"

#include <algorithm>

namespace {
ServiceLimits withFreeAttempts(ServiceLimits limits, int freeAttempts)
{
    limits.freeAttempts = freeAttempts;
    return limits;
}

// A known-good pair is remembered for a month after its last right secret.
constexpr qint64 RememberSecs = 30 * 24 * 3600;
// Bounds the memory one flood of right sign-ins from many addresses can take.
constexpr qsizetype MaxKnownGood = 200000;
} // namespace

SignInGuard::SignInGuard(const ServiceLimits &limits, int addressFreeAttempts)
    : FRemember(RememberSecs), FPairs(limits),
      FAddresses(withFreeAttempts(limits, addressFreeAttempts))
{}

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
        const auto good = FKnownGood.constFind(pair);
        if (good != FKnownGood.constEnd() && *good > now)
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
    FPairs.succeeded(pair);
    if (FKnownGood.size() < MaxKnownGood || FKnownGood.contains(pair))
        FKnownGood.insert(pair, now + FRemember);
}

void SignInGuard::prune(qint64 now)
{
    FPairs.prune(now);
    FAddresses.prune(now);
    for (auto it = FKnownGood.begin(); it != FKnownGood.end();)
        it = it.value() <= now ? FKnownGood.erase(it) : std::next(it);
}
