/*
 * Serves the SOAP endpoint over HTTP. A request passes checks of path, method and body size, in
 * that order, and the first that fails decides the status: 404, 405 or 413. What remains goes to
 * the dispatcher with the resolved client address, and its reply supplies the body and status.
 */
#include "usersvc/UserSvcHttpServer.h"

#include "usersvc/BodyLimitTcpServer.h"
#include "usersvc/SoapDispatcher.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

namespace {
using Status = QHttpServerResponder::StatusCode;

// Two header lines "a, b" and "c" become "a, b,c"; without such a header the list is empty.
QByteArray forwardedFor(const QHttpServerRequest &request)
{
    // Every X-Forwarded-For line counts, in order, as one list.
    QByteArray list;
    for (const auto &header : request.headers())
        if (header.first.compare("X-Forwarded-For", Qt::CaseInsensitive) == 0)
            list += (list.isEmpty() ? QByteArray() : QByteArray(",")) + header.second;
    return list;
}

void writePlain(QHttpServerResponder &responder, Status status, const QByteArray &text)
{
    responder.write(text, {{"Content-Type", "text/plain; charset=utf-8"}}, status);
}
} // namespace

UserSvcHttpServer::UserSvcHttpServer(SoapDispatcher &dispatcher, QObject *parent)
    : QAbstractHttpServer(parent), FDispatcher(dispatcher)
{}

quint16 UserSvcHttpServer::listenOn(const QHostAddress &address, quint16 port)
{
    return BodyLimitTcpServer::listen(*this, MaxBody, FLimits, address, port);
}

bool UserSvcHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Comes before the checks, so refused requests are reported to the listener as well.
    BodyLimitTcpServer::requestDone(socket);
    auto responder = makeResponder(request, socket);
    if (request.url().path() != EndpointPath) {
        writePlain(responder, Status::NotFound, "Not found\n");
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        // A 405 reply has to name the permitted methods in Allow; it carries no body.
        responder.write({{"Allow", "POST"}, {"Content-Type", "text/plain; charset=utf-8"}},
                        Status::MethodNotAllowed);
        return true;
    }
    if (request.body().size() > MaxBody) {
        writePlain(responder, Status::PayloadTooLarge, "Request body too large\n");
        return true;
    }
    // The address is resolved from the socket's peer and the forwarded list together, and reaches
    // the dispatcher as text.
    const QHostAddress client = FClients.resolve(socket->peerAddress(), forwardedFor(request));
    const SoapDispatcher::Reply reply = FDispatcher.dispatch(request.body(), client.toString());
    responder.write(reply.body, {{"Content-Type", "text/xml; charset=utf-8"}},
                    Status(reply.status));
    return true;
}

// Qt calls this when handleRequest returns false.
void UserSvcHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    writePlain(responder, Status::NotFound, "Not found\n");
}
