#include "usersvc/SessionTable.h"

#include <QRandomGenerator>

qint32 SessionTable::open(qint64 sequence, qint32 ranNum, qint64 now)
{
    auto *random = QRandomGenerator::system();
    qint32 id = 0;
    do {
        id = qint32(random->bounded(1u, 0x7fffffffu));
    } while (FSessions.contains(id));
    FSessions.insert(id, Session{sequence, ranNum, now});
    return id;
}

Session *SessionTable::find(qint32 userId, qint32 ranNum, qint64 now)
{
    auto it = FSessions.find(userId);
    if (it == FSessions.end() || it->ranNum != ranNum || now - it->lastSeen >= Lifetime)
        return nullptr;
    return &it.value();
}

void SessionTable::close(qint32 userId)
{
    FSessions.remove(userId);
}

void SessionTable::closeAccount(qint64 sequence)
{
    for (auto it = FSessions.begin(); it != FSessions.end();)
        it = it->sequence == sequence ? FSessions.erase(it) : std::next(it);
}

QList<Session> SessionTable::takeExpired(qint64 now)
{
    QList<Session> expired;
    for (auto it = FSessions.begin(); it != FSessions.end();) {
        if (now - it->lastSeen >= Lifetime) {
            expired.append(it.value());
            it = FSessions.erase(it);
        } else {
            ++it;
        }
    }
    return expired;
}
