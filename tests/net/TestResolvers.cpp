/*
 * Answers lookups from a fixed table through a zero-delay timer, never inside Lookup itself; a
 * cancelled id is remembered and swallows its answer when the timer fires.
 */
#include "tests/net/TestResolvers.h"

#include <QTimer>
#include <arpa/inet.h>

int TTableResolver::Lookup(const QString &host, QObject *context, TResultProc done)
{
    const int id = FNextId++;
    const quint32 address = FTable.value(host, 0);
    QTimer::singleShot(0, context, [this, id, address, done = std::move(done)] {
        if (!FCancelled.remove(id))
            done(address != 0, address);
    });
    return id;
}

void TTableResolver::Cancel(int id)
{
    FCancelled.insert(id);
}

quint32 LoopbackAddress(quint8 last)
{
    return htonl(0x7F000000u | last);
}
