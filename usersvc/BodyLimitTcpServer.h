#pragma once

#include "usersvc/ConnectionLimits.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTimer>

class QAbstractHttpServer;
class QSocketNotifier;
class QTcpSocket;

namespace BodyLimitDetail {
class ConnectionGuard;
}

// Feeds the HTTP server only connections it can afford. The HTTP server keeps a request's bytes
// in memory until the request is complete, so a connection that sends more than a request may
// hold is answered 413 and closed early. Each connection has its head, body and idle time-outs;
// a client address and the whole side have a cap on open connections. At the cap, and when the
// process runs out of file descriptors, the connection idle the longest makes room; with none
// idle, a new connection is closed at once and accepting pauses briefly instead of spinning.
class BodyLimitTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    BodyLimitTcpServer(qint64 limit, const ConnectionLimits &limits, QObject *parent = nullptr);
    ~BodyLimitTcpServer() override;
    // Has the HTTP server listen through a limited server of its own; the bound port, 0 on
    // failure.
    static quint16 listen(QAbstractHttpServer &http, qint64 limit, const ConnectionLimits &limits,
                          const QHostAddress &address, quint16 port);
    // A request on the socket was taken whole: count afresh for the next one.
    static void requestDone(QTcpSocket *socket);
    // The key connections are counted under: IPv4-mapped addresses as IPv4, IPv6 per /64.
    static QString addressKey(const QHostAddress &address);

    int openConnections() const { return int(FGuards.size()); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    friend class BodyLimitDetail::ConnectionGuard;
    void release(BodyLimitDetail::ConnectionGuard *guard);
    bool evictIdle();
    void sweep();
    // Takes the waiting connections itself: QTcpServer would retry a failing accept at once,
    // again and again, when descriptors run out.
    void acceptWaiting();
    void outOfDescriptors(int error);

    qint64 FLimit;
    ConnectionLimits FLimits;
    QList<BodyLimitDetail::ConnectionGuard *> FGuards;
    QHash<QString, int> FPerAddress;
    QTimer FSweep;
    QSocketNotifier *FAccepting = nullptr;
    qint64 FLastShedNote = 0;
};
