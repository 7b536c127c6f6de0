/*
 * Serves GET and HEAD requests for the accounts' domains. The Host header is reduced to a plain
 * domain name, the store looks up its account, and the page code decides status, target and HTML,
 * which are written here with matching headers. The request's path and query play no part in the
 * answer. Nothing is cached between requests.
 */
#include "usersvc/DomainWebServer.h"

#include "common/QuillonError.h"
#include "usersvc/AccountStore.h"
#include "usersvc/BodyLimitTcpServer.h"
#include "usersvc/DomainName.h"
#include "usersvc/DomainWebPage.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

namespace {
using Status = QHttpServerResponder::StatusCode;

// The Host header without its port and final dot, or empty when it names no domain.
QString domainOf(const QHttpServerRequest &request)
{
    // The port goes before the final dot, because the dot is last only then: "Name.Example.:8080"
    // becomes "name.example.:8080", "name.example." and at last "name.example".
    QString host = QString::fromLatin1(request.value("Host")).trimmed().toLower();
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0)
        host.truncate(colon);
    if (host.endsWith(u'.'))
        host.chop(1);
    return DomainName::isValid(host) ? host : QString();
}

constexpr qint64 MaxRequest = 64 * 1024;
} // namespace

DomainWebServer::DomainWebServer(AccountStore &store, QObject *parent)
    : QAbstractHttpServer(parent), FStore(store)
{}

quint16 DomainWebServer::listenOn(const QHostAddress &address, quint16 port)
{
    return BodyLimitTcpServer::listen(*this, MaxRequest, FLimits, address, port);
}

bool DomainWebServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    BodyLimitTcpServer::requestDone(socket);
    auto responder = makeResponder(request, socket);
    const auto method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        responder.write({{"Allow", "GET, HEAD"}, {"Content-Type", "text/plain; charset=utf-8"}},
                        Status::MethodNotAllowed);
        // True tells Qt that the request is handled; false would pass it on to missingHandler,
        // which would answer a second time.
        return true;
    }
    const QString domain = domainOf(request);
    DomainWebPage::Response r;
    try {
        // A Host that names no domain skips the lookup and gets the same 404 as an unknown domain;
        // only a failing store leads to 503.
        r = DomainWebPage::answer(domain.isEmpty() ? std::nullopt : FStore.findByDomain(domain));
    } catch (const QuillonError &) {
        responder.write(QByteArray("Service unavailable\n"),
                        {{"Content-Type", "text/plain; charset=utf-8"}},
                        Status::ServiceUnavailable);
        return true;
    }
    const QByteArray body = method == QHttpServerRequest::Method::Head ? QByteArray() : r.html;
    // Both branches forbid storing, because the same address answers differently once the account
    // goes online or offline or its online address changes.
    if (r.status == 302)
        responder.write(body,
                        {{"Location", r.location},
                         {"Content-Type", "text/html; charset=utf-8"},
                         {"Cache-Control", "no-store"}},
                        Status::Found);
    else
        responder.write(
            body, {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}},
            Status(r.status));
    return true;
}

void DomainWebServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    responder.write(QByteArray("Not found\n"), {{"Content-Type", "text/plain; charset=utf-8"}},
                    Status::NotFound);
}
