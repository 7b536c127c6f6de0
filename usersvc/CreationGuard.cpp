/*
 * Admits or refuses one new account by comparing hourly counts and the caller's unfinished counts
 * with the limits, first for the bucket and then for the whole service.
 */
#include "usersvc/CreationGuard.h"

#include "common/QuillonError.h"
#include "usersvc/HourlyCount.h"

void CreationGuard::admit(const QString &bucket, qint64 now, qint64 unfinishedFromBucket,
                          qint64 unfinishedTotal)
{
    using namespace HourlyCount;
    if (recent(*FSql, NewAccountFrom, bucket, now) >= FLimits.anonymousPerAddress ||
        unfinishedFromBucket >= FLimits.unfinishedPerAddress)
        throw QuillonError(
            QStringLiteral("Too many new accounts from this address; try again later"));
    if (recent(*FSql, NewAccount, QString(QLatin1String("")), now) >= FLimits.anonymousTotal ||
        unfinishedTotal >= FLimits.unfinishedTotal)
        throw QuillonError(QStringLiteral("Too many new accounts; try again later"));
    // Counted only after every check has passed, so a refused attempt does not use up the
    // allowance. With a limit of 3, the fourth attempt within the hour finds 3 and is refused.
    add(*FSql, NewAccountFrom, bucket, now);
    add(*FSql, NewAccount, QString(QLatin1String("")), now);
}

void CreationGuard::prune(qint64 now)
{
    HourlyCount::prune(*FSql, now);
}
