#pragma once

#include "usersvc/ConnectionLimits.h"

#include <QAbstractHttpServer>
#include <QHostAddress>

class AccountStore;

// The web side of the online and offline choices: answers by the request's Host header.
class DomainWebServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit DomainWebServer(AccountStore &store, QObject *parent = nullptr);
    // Applies to connections accepted after the next listenOn().
    void setConnectionLimits(const ConnectionLimits &limits) { FLimits = limits; }
    // The bound port, 0 on failure.
    quint16 listenOn(const QHostAddress &address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    ConnectionLimits FLimits;
    AccountStore &FStore;
};
