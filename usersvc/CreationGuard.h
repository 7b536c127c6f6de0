#pragma once

#include "usersvc/AccessLimits.h"

#include <QHash>
#include <QList>
#include <QString>

// Bounds how fast strangers make accounts: anonymous sign-ins per client address and in total
// within the last hour, and accounts still unfinished, which the caller counts in the store.
class CreationGuard
{
public:
    explicit CreationGuard(const AccessLimits &limits = AccessLimits()) : FLimits(limits) {}

    // Throws QuillonError when one more new account from bucket is over a limit; counts it
    // otherwise.
    void admit(const QString &bucket, qint64 now, qint64 unfinishedFromBucket,
               qint64 unfinishedTotal);
    void prune(qint64 now);

private:
    static void dropOld(QList<qint64> &times, qint64 now);

    AccessLimits FLimits;
    QHash<QString, QList<qint64>> FPerAddress;
    QList<qint64> FTotal;
};
