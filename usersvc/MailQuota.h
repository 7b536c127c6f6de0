#pragma once

#include <QString>

class SqlConnection;

// How many mails an account may cause, and an address may receive, within the last hour;
// counted in the database that all instances share.
class MailQuota
{
public:
    enum class Verdict
    {
        Allowed,
        AccountFull,
        RecipientFull
    };

    MailQuota(SqlConnection &sql, int perAccount, int perRecipient)
        : FSql(&sql), FPerAccount(perAccount), FPerRecipient(perRecipient)
    {}

    // Counts one mail when both the account and the recipient are within their quotas.
    Verdict take(qint64 sequence, const QString &recipient, qint64 now);
    // The same check without counting.
    Verdict check(qint64 sequence, const QString &recipient, qint64 now);
    void prune(qint64 now);

    // One key per mailbox: case and a "+tag" in the local part do not make a new address.
    static QString mailbox(const QString &address);

private:
    SqlConnection *FSql;
    int FPerAccount;
    int FPerRecipient;
};
