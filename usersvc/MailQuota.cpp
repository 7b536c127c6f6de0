#include "MailQuota.h"

namespace {
constexpr qint64 Hour = 3600;

void dropOld(QList<qint64> &times, qint64 now)
{
    times.removeIf([now](qint64 t) { return now - t >= Hour || t > now; });
}
} // namespace

bool MailQuota::take(qint64 sequence, qint64 now)
{
    QList<qint64> &times = FSent[sequence];
    dropOld(times, now);
    if (times.size() >= FPerHour)
        return false;
    times.append(now);
    return true;
}

void MailQuota::prune(qint64 now)
{
    for (auto it = FSent.begin(); it != FSent.end();) {
        dropOld(it.value(), now);
        it = it->isEmpty() ? FSent.erase(it) : std::next(it);
    }
}
