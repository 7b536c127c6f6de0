#pragma once

#include "usersvc/AttemptThrottle.h"

#include <QString>

class SqlConnection;

// Back-off for a secret (key or answer) that fails: per (account, client address) pair, and per
// client address across accounts. Nothing counts against an account as such, so guesses from
// one place never keep the owner out from another. An address that once gave an account's
// right secret keeps being heard for that account while the address as a whole waits. The
// counts live in the database; kind and kind + 1 keep this guard's apart from another's.
class SignInGuard
{
public:
    SignInGuard(SqlConnection &sql, int kind, const ServiceLimits &limits,
                int addressFreeAttempts);

    // Seconds the pair must wait before its secret is looked at; 0 when it may try now.
    // sequence 0: a key that names no account, only the address counts.
    qint64 waitFor(qint64 sequence, const QString &bucket, qint64 now) const;
    void failed(qint64 sequence, const QString &bucket, qint64 now);
    void succeeded(qint64 sequence, const QString &bucket, qint64 now);
    void prune(qint64 now);

private:
    static QString pairKey(qint64 sequence, const QString &bucket);

    SqlConnection *FSql;
    int FKind;
    qint64 FRemember;
    AttemptThrottle FPairs;
    AttemptThrottle FAddresses;
};
