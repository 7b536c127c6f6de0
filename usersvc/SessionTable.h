#pragma once

#include <QList>
#include <optional>

class SqlConnection;

struct Session
{
    qint32 userId = 0;
    qint64 sequence = 0;
    qint32 ranNum = 0;
    qint64 lastSeen = 0;
};

// Signed-in sessions by user id, in the database, so that any instance on it continues a
// session another one began. A session ends at its own time stamp, whoever looks.
class SessionTable
{
public:
    static constexpr qint64 Lifetime = 3600;

    explicit SessionTable(SqlConnection &sql) : FSql(sql) {}

    // A fresh positive user id, drawn at random and not in use.
    qint32 open(qint64 sequence, qint32 ranNum, qint64 now);
    // The live session with both id and number.
    std::optional<Session> find(qint32 userId, qint32 ranNum, qint64 now);
    // The same, and its time moved on to now, in one statement.
    std::optional<Session> touch(qint32 userId, qint32 ranNum, qint64 now);
    void close(qint32 userId);
    // Ends every session of the account.
    void closeAccount(qint64 sequence);
    // Some sessions that outlived their lifetime, oldest first.
    QList<qint32> expired(qint64 now, int limit);
    // Removes the session when it is still there and still expired: of several instances
    // sweeping at once, exactly one gets it.
    std::optional<Session> takeExpired(qint32 userId, qint64 now);
    // Ends every session: for a database that only this process uses, at its start.
    void clear();
    int count(qint64 now);

private:
    SqlConnection &FSql;
};
