#include "BodyLimitTcpServer.h"

#include <QTcpSocket>

namespace {
// Room for the request line and headers on top of the body.
constexpr qint64 HeaderAllowance = 64 * 1024;

// Connected before the HTTP server's own reader, so it sees each arrival first.
class RequestSizeGuard : public QObject
{
public:
    RequestSizeGuard(QTcpSocket *socket, qint64 limit) : QObject(socket), FLimit(limit)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }

    void reset() { FReceived = 0; }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        FReceived += socket->bytesAvailable();
        if (FReceived <= FLimit + HeaderAllowance)
            return;
        // Stop the HTTP server from buffering more of this request, answer, and hang up.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        if (socket->isTransactionStarted())
            socket->commitTransaction();
        socket->readAll();
        socket->setReadBufferSize(4096);
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    qint64 FLimit;
    qint64 FReceived = 0;
};
} // namespace

BodyLimitTcpServer::BodyLimitTcpServer(qint64 limit, QObject *parent)
    : QTcpServer(parent), FLimit(limit)
{}

void BodyLimitTcpServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    new RequestSizeGuard(socket, FLimit);
    addPendingConnection(socket);
}

void BodyLimitTcpServer::requestDone(QTcpSocket *socket)
{
    // The guard has no meta-object of its own, so findChild() cannot tell it apart.
    for (QObject *child : socket->children())
        if (auto *guard = dynamic_cast<RequestSizeGuard *>(child))
            guard->reset();
}
