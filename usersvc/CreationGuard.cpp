#include "usersvc/CreationGuard.h"

#include "common/QuillonError.h"

namespace {
constexpr qint64 Hour = 3600;
}

void CreationGuard::dropOld(QList<qint64> &times, qint64 now)
{
    qsizetype old = 0;
    while (old < times.size() && now - times[old] >= Hour)
        ++old;
    times.remove(0, old);
}

void CreationGuard::admit(const QString &bucket, qint64 now, qint64 unfinishedFromBucket,
                          qint64 unfinishedTotal)
{
    QList<qint64> &mine = FPerAddress[bucket];
    dropOld(mine, now);
    dropOld(FTotal, now);
    if (mine.size() >= FLimits.anonymousPerAddress ||
        unfinishedFromBucket >= FLimits.unfinishedPerAddress) {
        if (mine.isEmpty())
            FPerAddress.remove(bucket);
        throw QuillonError(
            QStringLiteral("Too many new accounts from this address; try again later"));
    }
    if (FTotal.size() >= FLimits.anonymousTotal || unfinishedTotal >= FLimits.unfinishedTotal)
        throw QuillonError(QStringLiteral("Too many new accounts; try again later"));
    mine.append(now);
    FTotal.append(now);
}

void CreationGuard::prune(qint64 now)
{
    for (auto it = FPerAddress.begin(); it != FPerAddress.end();) {
        dropOld(it.value(), now);
        it = it->isEmpty() ? FPerAddress.erase(it) : std::next(it);
    }
    dropOld(FTotal, now);
}
