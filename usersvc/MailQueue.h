#pragma once

#include "usersvc/MailMessage.h"
#include "usersvc/SqlStatement.h"

#include <QSqlDatabase>
#include <optional>

// Mails waiting to be handed on, in a table of the service's own database. A mail written
// within an operation's transaction is kept or dropped with the operation.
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
    // The oldest mail whose next try is due, if any.
    std::optional<Entry> nextDue(qint64 now);
    // Delivered or given up: the row, and the key in it, are gone.
    void remove(qint64 id);
    void retryAt(qint64 id, int attempts, qint64 when);
    qint64 count();
    // Seconds until the next mail is due, -1 when none waits.
    qint64 secondsToNext(qint64 now);

private:
    SqlConnection FSql;
};
