#pragma once

#include "usersvc/ServiceLimits.h"

#include <QHash>
#include <QString>

// Exponential back-off after failed attempts, counted per key (an account or an address).
class AttemptThrottle
{
public:
    explicit AttemptThrottle(const ServiceLimits &limits) : FLimits(limits) {}

    // Seconds until the key may try again; 0 when it may now.
    qint64 waitFor(const QString &key, qint64 now) const;
    void failed(const QString &key, qint64 now);
    void succeeded(const QString &key) { FEntries.remove(key); }
    // Forgets keys that have been quiet for longer than the longest wait.
    void prune(qint64 now);

private:
    struct Entry
    {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 until = 0;
    };

    ServiceLimits FLimits;
    QHash<QString, Entry> FEntries;
};
