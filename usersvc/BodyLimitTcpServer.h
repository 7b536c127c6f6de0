#pragma once

#include <QHostAddress>
#include <QTcpServer>

class QAbstractHttpServer;

// The HTTP server keeps a request's bytes in memory until the request is complete, so a
// connection that sends more than a request may hold is answered 413 and closed early.
class BodyLimitTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    BodyLimitTcpServer(qint64 limit, QObject *parent = nullptr);
    // Has the HTTP server listen through a limited server of its own; the bound port, 0 on
    // failure.
    static quint16 listen(QAbstractHttpServer &http, qint64 limit, const QHostAddress &address,
                          quint16 port);
    // A request on the socket was taken whole: count afresh for the next one.
    static void requestDone(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    qint64 FLimit;
};
