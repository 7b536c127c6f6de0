#pragma once

#include <QString>

class SqlConnection;

// Events of the last hour per key, in the database, for the quotas that every instance on it
// must count alike. Kinds keep the quotas apart.
namespace HourlyCount {
enum Kind
{
    NewAccountFrom = 10,
    NewAccount = 11,
    MailForAccount = 12,
    MailToRecipient = 13,
};

constexpr qint64 Hour = 3600;

// Events within the hour before now (none from a clock that went back).
qint64 recent(SqlConnection &sql, Kind kind, const QString &key, qint64 now);
void add(SqlConnection &sql, Kind kind, const QString &key, qint64 now);
// Forgets every event older than an hour, of all kinds.
void prune(SqlConnection &sql, qint64 now);
} // namespace HourlyCount
