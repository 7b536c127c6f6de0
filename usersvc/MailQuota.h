#pragma once

#include <QHash>
#include <QList>

// How many mails an account may ask for within the last hour.
class MailQuota
{
public:
    explicit MailQuota(int perHour) : FPerHour(perHour) {}

    // Counts one mail and returns true when the account is within its quota.
    bool take(qint64 sequence, qint64 now);
    void prune(qint64 now);

private:
    int FPerHour;
    QHash<qint64, QList<qint64>> FSent;
};
