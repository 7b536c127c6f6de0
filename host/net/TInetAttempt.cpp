#include "host/net/TInetAttempt.h"

#include "common/Common.h"
#include "host/net/THostInfoResolver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>
#include <arpa/inet.h>

namespace {

constexpr int MaxConnectCalls = 5;

// A connect that fails at once for one of these reasons is worth another immediate try; the
// native engine reports unreachable networks and hosts and a timed-out connect as NetworkError.
bool ConnectFailedAtOnce(const QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::UnconnectedState)
        return false;
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        return true;
    default:
        return false;
    }
}

// Same packing as the reported online address: the first number of the dotted form in the
// least significant byte.
quint32 PackLocalAddress(const QHostAddress &address)
{
    bool ok = false;
    const quint32 hostOrder = address.toIPv4Address(&ok);
    if (!ok)
        return 0;
    // Arithmetic on the value, not a byte-order conversion, so the result is the same on any
    // machine: the number has the first part of the dotted form in its top byte.
    return ((hostOrder >> 24) & 0xFF) | (((hostOrder >> 16) & 0xFF) << 8) |
           (((hostOrder >> 8) & 0xFF) << 16) | ((hostOrder & 0xFF) << 24);
}

} // namespace

TInetAttempt::TInetAttempt(QObject *owner, std::unique_ptr<IHostResolver> resolver)
    : QObject(owner), FResolver(std::move(resolver))
{
    if (!FResolver)
        FResolver = std::make_unique<THostInfoResolver>();
}

TInetAttempt::~TInetAttempt()
{
    CancelProbe();
}

void TInetAttempt::SetHost(const QString &name)
{
    if (name == FHost)
        return;
    FHost = name;
    FAddress = IsIPAddress(name) ? inet_addr(name.toLatin1().constData()) : 0;
}

void TInetAttempt::SetPort(quint32 value)
{
    FPort = value;
}

bool TInetAttempt::Probing() const
{
    return FLookup != -1 || FSocket;
}

void TInetAttempt::StartProbe()
{
    if (FHost.isEmpty() || quint16(FPort) == 0)
        return;
    // Still busy from the previous period: that probe took too long to count as online.
    if (Probing())
        ReportResult(false, 0);
    CancelProbe();
    if (FAddress != 0) {
        Connect();
        return;
    }
    const QString host = FHost;
    FLookup = FResolver->Lookup(
        host, this, [this, host](bool ok, quint32 address) { LookupDone(host, ok, address); });
}

void TInetAttempt::CancelProbe()
{
    if (FLookup != -1) {
        FResolver->Cancel(FLookup);
        FLookup = -1;
    }
    if (FSocket) {
        FSocket->abort();
        delete FSocket.data();
    }
}

void TInetAttempt::Connect()
{
    const QHostAddress address(qFromBigEndian(FAddress));
    // A socket per call: the error of a call that failed at once is still queued when the next
    // call starts, and must not end that one.
    for (int call = 0; call < MaxConnectCalls; ++call) {
        CancelProbe();
        QTcpSocket *socket = NewSocket();
        if (FConnectProc)
            FConnectProc(*socket, address, quint16(FPort), call);
        else
            socket->connectToHost(address, quint16(FPort));
        if (!ConnectFailedAtOnce(*socket))
            break;
    }
}

QTcpSocket *TInetAttempt::NewSocket()
{
    auto *socket = new QTcpSocket(this);
    FSocket = socket;
    // Queued, so that a verdict always arrives from the event loop and never from inside
    // connectToHost; a socket that was cancelled meanwhile is gone and its verdict dropped.
    QPointer<QTcpSocket> guard(socket);
    connect(
        socket, &QAbstractSocket::connected, this, [this, guard] { SocketConnected(guard.data()); },
        Qt::QueuedConnection);
    connect(
        socket, &QAbstractSocket::errorOccurred, this,
        [this, guard] { SocketFailed(guard.data()); }, Qt::QueuedConnection);
    return socket;
}

void TInetAttempt::SetConnectProc(TConnectProc proc)
{
    FConnectProc = std::move(proc);
}

void TInetAttempt::LookupDone(const QString &host, bool ok, quint32 address)
{
    FLookup = -1;
    // An answer for a name that has been replaced meanwhile must not become the new name's address.
    if (host != FHost)
        return;
    if (!ok) {
        if (OnResult)
            OnResult(false);
        return;
    }
    FAddress = address;
    StartProbe();
}

void TInetAttempt::SocketConnected(QTcpSocket *socket)
{
    if (!socket || socket != FSocket)
        return;
    const quint32 local = PackLocalAddress(socket->localAddress());
    CancelProbe();
    ReportResult(true, local);
}

void TInetAttempt::SocketFailed(QTcpSocket *socket)
{
    if (!socket || socket != FSocket)
        return;
    CancelProbe();
    ReportResult(false, 0);
}

void TInetAttempt::ReportResult(bool online, quint32 localAddr)
{
    FLocalAddr = localAddr;
    if (OnResult)
        OnResult(online);
}
