#pragma once

#include "host/net/IHostResolver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QHostAddress;
class QTcpSocket;

// One TCP connection attempt per StartProbe to a host and port; each finished attempt gives a
// verdict through OnResult. All work runs on the owning thread's event loop; nothing blocks.
class TInetAttempt : public QObject
{
    Q_OBJECT

public:
    using TResultEvent = std::function<void(bool online)>;

    // A null resolver means the system resolver.
    explicit TInetAttempt(QObject *owner = nullptr, std::unique_ptr<IHostResolver> resolver = {});
    ~TInetAttempt() override;

    QString Host() const { return FHost; }
    // A dotted IPv4 address is taken as it is; any other name is looked up by the next probe.
    void SetHost(const QString &name);
    quint32 Port() const { return FPort; }
    // Only the low 16 bits are used.
    void SetPort(quint32 value);

    // Resolved IPv4 address of the host in network byte order; 0 while unresolved.
    quint32 Address() const { return FAddress; }
    // Local end of the last successful probe connection, least significant byte = first number
    // of the dotted form; 0 after a failed connection. Safe to read from any thread.
    quint32 LocalAddr() const { return FLocalAddr.load(); }

    // A lookup or a connection is under way.
    bool Probing() const;
    void StartProbe();
    void CancelProbe();

    TResultEvent OnResult;

    // Replaces the connect call of a probe (call counts the immediate retries from 0); for faults
    // that loopback cannot produce on demand.
    using TConnectProc = std::function<void(QTcpSocket &socket, const QHostAddress &address,
                                            quint16 port, int call)>;
    void SetConnectProc(TConnectProc proc);

private:
    void Connect();
    QTcpSocket *NewSocket();
    void LookupDone(const QString &host, bool ok, quint32 address);
    void SocketConnected(QTcpSocket *socket);
    void SocketFailed(QTcpSocket *socket);
    void ReportResult(bool online, quint32 localAddr);

    std::unique_ptr<IHostResolver> FResolver;
    QString FHost;
    quint32 FPort = 0;
    quint32 FAddress = 0;
    std::atomic<quint32> FLocalAddr = 0;
    int FLookup = -1;
    QPointer<QTcpSocket> FSocket;
    TConnectProc FConnectProc;
};
