#pragma once

#include "usersvc/MailMessage.h"
#include "usersvc/SqlStatement.h"

#include <QSqlDatabase>
#include <optional>

// Mails waiting to be handed on, in a table of the service's own database. A mail written
// within an operation's transaction is kept or dropped with the operation. Several instances
// may send from one queue: each mail is claimed for a while before it is handed on, and a
// claim that its instance did not settle (it was killed) runs out, so another sends the mail.
class MailQueue
{
public:
    struct Entry
    {
        qint64 id = 0;
        int attempts = 0;
        MailMessage message;
    };

    // Creates the table when the database has none.
    explicit MailQueue(const QSqlDatabase &database);
    MailQueue(const MailQueue &) = delete;
    MailQueue &operator=(const MailQueue &) = delete;

    qint64 add(const MailMessage &message, qint64 now);
    // How long a claimed mail is left to its instance: longer than one delivery can take.
    static constexpr qint64 ClaimSecs = 300;

    // Claims the oldest mail whose next try is due and that nobody holds, if any.
    std::optional<Entry> claimNext(qint64 now);
    // For a database that no other process uses: what an earlier run claimed is free again.
    void releaseClaims();
    // Delivered or given up: the row, and the key in it, are gone.
    void remove(qint64 id);
    // Sets the next try and gives up the claim.
    void retryAt(qint64 id, int attempts, qint64 when);
    qint64 count();
    // Seconds until the next mail is due, -1 when none waits.
    qint64 secondsToNext(qint64 now);

private:
    SqlConnection FSql;
};
