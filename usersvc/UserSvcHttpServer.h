#pragma once

#include "usersvc/ClientAddress.h"
#include "usersvc/ConnectionLimits.h"

#include <QAbstractHttpServer>
#include <QHostAddress>

class SoapDispatcher;

// Serves the contract's endpoint path; everything else is 404 or 405.
class UserSvcHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    static constexpr qint64 MaxBody = 1024 * 1024;
    static inline const QString EndpointPath =
        QStringLiteral("/services/UserSoapSvc.dll/soap/IUserOperation");

    explicit UserSvcHttpServer(SoapDispatcher &dispatcher, QObject *parent = nullptr);
    // Applies to connections accepted after the next listenOn().
    void setConnectionLimits(const ConnectionLimits &limits) { FLimits = limits; }
    // The bound port, 0 on failure.
    quint16 listenOn(const QHostAddress &address, quint16 port);
    // Whose X-Forwarded-For is believed; by default nobody's.
    void setClientAddress(const ClientAddress &clients) { FClients = clients; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    ConnectionLimits FLimits;
    SoapDispatcher &FDispatcher;
    ClientAddress FClients;
};
