/*
 * Passes requests that reach a loopback server on to the real service, over a new TCP connection
 * for each, and gives the reply back byte for byte. While holding is on, a request whose body
 * contains NotifyOnline is counted and left hanging instead.
 */
#include "tests/tool/PelloryServiceRelay.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {
constexpr int ForwardTimeoutMs = 20000;

// The service's whole reply to one request: its head and a body of Content-Length bytes.
QByteArray Forward(const QString &host, const LoopbackHttpRequest &request)
{
    QTcpSocket socket;
    socket.connectToHost(host.section(u':', 0, 0), quint16(host.section(u':', 1).toUInt()));
    if (!socket.waitForConnected(ForwardTimeoutMs))
        return {};
    QByteArray out = request.method + ' ' + request.path + " HTTP/1.1\r\n";
    for (const auto &[name, value] : request.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + request.body;
    socket.write(out);
    QByteArray reply;
    const QDeadlineTimer deadline(ForwardTimeoutMs);
    // A pause in the data does not end the reply. It is complete once the head, the four bytes of
    // the blank line and the body are in: a 120-byte head with Content-Length 30 needs 154 bytes.
    // Without that header the length counts as 0 and the reply ends at its head.
    while (!deadline.hasExpired()) {
        const qsizetype headEnd = reply.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            qsizetype length = 0;
            for (const QByteArray &line : reply.left(headEnd).split('\n')) {
                if (line.trimmed().toLower().startsWith("content-length:"))
                    length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
            if (reply.size() >= headEnd + 4 + length)
                return reply.left(headEnd + 4 + length);
        }
        if (!socket.waitForReadyRead(100) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        reply += socket.readAll();
    }
    return reply;
}
} // namespace

PelloryServiceRelay::PelloryServiceRelay(QString serviceHost)
    : FServiceHost(std::move(serviceHost)),
      FServer(std::make_unique<LoopbackHttpServer>(
          [this](const LoopbackHttpRequest &request) { return Handle(request); }))
{}

LoopbackHttpReply PelloryServiceRelay::Handle(const LoopbackHttpRequest &request)
{
    LoopbackHttpReply reply;
    if (FHold && request.body.contains("NotifyOnline")) {
        ++FHeld;
        reply.hang = true;
        return reply;
    }
    reply.raw = Forward(FServiceHost, request);
    // An empty result means no connection or no bytes, so the caller's connection is dropped.
    if (reply.raw.isEmpty())
        reply.drop = true;
    return reply;
}
