#include "BodyLimitTcpServer.h"

#include <QAbstractHttpServer>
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

    void reset()
    {
        FReceived = 0;
        FHead.clear();
        FHeadDone = false;
    }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        const qint64 arrived = socket->bytesAvailable();
        FReceived += arrived;
        if (FReceived > FLimit + HeaderAllowance || announcesTooMuch(socket->peek(arrived)))
            refuse(socket);
    }

    // A request whose announced length is over the limit is refused before its body comes.
    bool announcesTooMuch(const QByteArray &arrived)
    {
        if (FHeadDone)
            return false;
        FHead += arrived;
        const qsizetype end = FHead.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        FHeadDone = true;
        const QByteArray head = FHead.left(end).toLower();
        FHead.clear();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        if (at < 0)
            return false;
        const qsizetype lineEnd = head.indexOf("\r\n", at + 2);
        bool ok = false;
        const qint64 length =
            head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong(&ok);
        return ok && length > FLimit;
    }

    void refuse(QTcpSocket *socket)
    {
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
    QByteArray FHead;
    bool FHeadDone = false;
};
} // namespace

quint16 BodyLimitTcpServer::listen(QAbstractHttpServer &http, qint64 limit,
                                   const QHostAddress &address, quint16 port)
{
    auto *server = new BodyLimitTcpServer(limit, &http);
    if (!server->QTcpServer::listen(address, port)) {
        delete server;
        return 0;
    }
    http.bind(server);
    return server->serverPort();
}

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
