#pragma once

#include <QString>
#include <QStringList>

// What a stranger may do: guessing from one address, creating accounts, the size of what an
// account stores, and which names an account may take.
struct AccessLimits
{
    // Wrong keys (or answers) from one client address, whatever accounts they aim at, after
    // which that address waits; higher than the per-account count, since many honest users
    // may share one address.
    int addressFreeAttempts = 20;
    // Anonymous sign-ins (each makes a new account) per client address and in total, per hour.
    int anonymousPerAddress = 10;
    int anonymousTotal = 1000;
    // Accounts whose creation has not finished, per client address and in total.
    int unfinishedPerAddress = 3;
    int unfinishedTotal = 1000;
    // An account still unfinished this long after it was made is removed, freeing its domain.
    int unfinishedLifetimeSecs = 3600;
    // Host, alias and mail exchanger records per account, each kind counted apart.
    int recordsPerKind = 100;
    // The stored UserInfo document, in bytes of UTF-8.
    int userInfoBytes = 64 * 1024;

    static QStringList defaultReserved()
    {
        return {QStringLiteral("www"),        QStringLiteral("mail"),
                QStringLiteral("ns"),         QStringLiteral("ns1"),
                QStringLiteral("ns2"),        QStringLiteral("admin"),
                QStringLiteral("hostmaster"), QStringLiteral("webmaster"),
                QStringLiteral("postmaster"), QStringLiteral("abuse")};
    }
};
