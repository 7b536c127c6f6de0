/*
 * Sends prepared request bytes over a plain TCP connection and takes the reply apart just far
 * enough for tests to check it. rawPost() builds a SOAP request and passes it to rawExchange(),
 * which reads until replyComplete() finds the announced body length, the connection ends or ten
 * seconds pass in silence. Failures show as status 0, not as errors.
 */
#include "tests/usersvc/RawHttp.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
bool replyComplete(const QByteArray &data, RawReply *reply)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = data.left(end).toLower();
    const qsizetype at = head.indexOf("content-length:");
    if (at < 0)
        return false;
    const qsizetype lineEnd = head.indexOf("\r\n", at);
    // "content-length:" is 15 characters long. lineEnd is negative when this is the last header,
    // because head stops before the blank line; mid() then takes the rest.
    const qint64 length =
        head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
    // The 4 is the blank line's CRLF CRLF. With the head ending at 80, a length of 20 and 100
    // bytes read, only 16 body bytes are in, so reading goes on.
    if (data.size() - end - 4 < length)
        return false;
    reply->body = data.mid(end + 4, length);
    reply->head = data.left(end);
    return true;
}
} // namespace

QByteArray RawReply::header(const QByteArray &name) const
{
    // Splitting at the line feed leaves a carriage return on the line, which trimmed() removes
    // from the value.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

RawReply rawExchange(quint16 port, const QByteArray &request, const QHostAddress &from)
{
    RawReply reply;
    QTcpSocket socket;
    // Binding before connecting fixes the source address the server sees.
    if (!from.isNull() && !socket.bind(from))
        return reply;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return reply;
    socket.write(request);
    QByteArray data;
    // A refused upload may be cut off: keep what has been sent and read what comes back.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(10000))
            break;
    while (!replyComplete(data, &reply)) {
        if (!socket.waitForReadyRead(10000))
            break;
        data += socket.readAll();
    }
    data += socket.readAll();
    // The status code is the three digits after the nine characters of "HTTP/1.1 ", so "HTTP/1.1
    // 404 Not Found" gives 404.
    if (data.startsWith("HTTP/1.1 ") || data.startsWith("HTTP/1.0 "))
        reply.status = data.mid(9, 3).toInt();
    return reply;
}

RawReply rawPost(quint16 port, const QByteArray &body, const QByteArray &path,
                 const QHostAddress &from)
{
    QByteArray request = "POST " + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Content-Type: text/xml\r\nSOAPAction: \"\"\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n";
    return rawExchange(port, request + body, from);
}
