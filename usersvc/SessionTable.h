#pragma once

#include <QHash>
#include <QList>

struct Session
{
    qint64 sequence = 0;
    qint32 ranNum = 0;
    qint64 lastSeen = 0;
};

// Signed-in sessions by user id, held in memory only.
class SessionTable
{
public:
    static constexpr qint64 Lifetime = 3600;

    // A fresh positive user id, drawn at random and not in use.
    qint32 open(qint64 sequence, qint32 ranNum, qint64 now);
    // The live session with both id and number, or nullptr.
    Session *find(qint32 userId, qint32 ranNum, qint64 now);
    void close(qint32 userId);
    // Ends every session of the account.
    void closeAccount(qint64 sequence);
    // Removes and returns the sessions that outlived their lifetime.
    QList<Session> takeExpired(qint64 now);
    int count() const { return int(FSessions.size()); }

private:
    QHash<qint32, Session> FSessions;
};
