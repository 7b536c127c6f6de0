#pragma once

#include <QHash>
#include <QList>
#include <QString>

// How many mails an account may cause, and an address may receive, within the last hour.
class MailQuota
{
public:
    enum class Verdict
    {
        Allowed,
        AccountFull,
        RecipientFull
    };

    MailQuota(int perAccount, int perRecipient)
        : FPerAccount(perAccount), FPerRecipient(perRecipient)
    {}

    // Counts one mail when both the account and the recipient are within their quotas.
    Verdict take(qint64 sequence, const QString &recipient, qint64 now);
    // The same check without counting.
    Verdict check(qint64 sequence, const QString &recipient, qint64 now);
    void prune(qint64 now);

    // One key per mailbox: case and a "+tag" in the local part do not make a new address.
    static QString mailbox(const QString &address);

private:
    int FPerAccount;
    int FPerRecipient;
    QHash<qint64, QList<qint64>> FByAccount;
    QHash<QString, QList<qint64>> FByRecipient;
};
