#include "usersvc/AttemptThrottle.h"

#include <algorithm>

qint64 AttemptThrottle::waitFor(const QString &key, qint64 now) const
{
    const auto it = FEntries.constFind(key);
    return it == FEntries.constEnd() ? 0 : std::max<qint64>(0, it->until - now);
}

void AttemptThrottle::failed(const QString &key, qint64 now)
{
    Entry &e = FEntries[key];
    if (e.failures > 0 && now - e.lastFailure > 2 * qint64(FLimits.maxDelaySecs))
        e = Entry();
    ++e.failures;
    e.lastFailure = now;
    const int over = e.failures - FLimits.freeAttempts;
    if (over < 0)
        return;
    const qint64 delay = std::min<qint64>(qint64(FLimits.firstDelaySecs) << std::min(over, 30),
                                          FLimits.maxDelaySecs);
    e.until = now + delay;
}

void AttemptThrottle::prune(qint64 now)
{
    for (auto it = FEntries.begin(); it != FEntries.end();)
        it = now - it->lastFailure > 2 * qint64(FLimits.maxDelaySecs) ? FEntries.erase(it)
                                                                      : std::next(it);
}
