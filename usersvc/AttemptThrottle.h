#pragma once

#include "usersvc/ServiceLimits.h"

#include <QString>

class SqlConnection;

// Exponential back-off after failed attempts, counted per key (an account or an address) in the
// database, so that every instance on it counts the same failures. Keys of different throttles
// are kept apart by kind.
class AttemptThrottle
{
public:
    AttemptThrottle(SqlConnection &sql, int kind, const ServiceLimits &limits)
        : FSql(&sql), FKind(kind), FLimits(limits)
    {}

    // Seconds until the key may try again; 0 when it may now.
    qint64 waitFor(const QString &key, qint64 now) const;
    void failed(const QString &key, qint64 now);
    void succeeded(const QString &key);
    // Forgets keys that have been quiet for longer than twice the longest wait.
    void prune(qint64 now);

private:
    SqlConnection *FSql;
    int FKind;
    ServiceLimits FLimits;
};
