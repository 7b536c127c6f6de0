#pragma once

#include "usersvc/AccessLimits.h"

#include <QString>

class SqlConnection;

// Bounds how fast strangers make accounts: anonymous sign-ins per client address and in total
// within the last hour, counted in the database that all instances share, and accounts still
// unfinished, which the caller counts in the store.
class CreationGuard
{
public:
    explicit CreationGuard(SqlConnection &sql, const AccessLimits &limits = AccessLimits())
        : FSql(&sql), FLimits(limits)
    {}

    // Throws QuillonError when one more new account from bucket is over a limit; counts it
    // otherwise.
    void admit(const QString &bucket, qint64 now, qint64 unfinishedFromBucket,
               qint64 unfinishedTotal);
    void prune(qint64 now);

private:
    SqlConnection *FSql;
    AccessLimits FLimits;
};
