#include "usersvc/BodyLimitTcpServer.h"

#include "usersvc/ClientAddress.h"
#include "usersvc/RequestLog.h"

#include <QAbstractHttpServer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {
// Room for the request line and headers on top of the body.
constexpr qint64 HeaderAllowance = 64 * 1024;
// How long accepting rests when the process is out of descriptors and nothing can be shed.
constexpr int AcceptPauseMs = 250;
constexpr int SweepMs = 500;
// Connections taken per wake-up, so requests on open connections are served in between.
constexpr int AcceptBatch = 64;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&storage));
}
} // namespace

namespace BodyLimitDetail {
// Connected before the HTTP server's own reader, so it sees each arrival first.
class ConnectionGuard : public QObject
{
public:
    enum class Phase
    {
        Waiting, // no byte of a request yet
        Head,
        Body
    };

    ConnectionGuard(QTcpSocket *socket, BodyLimitTcpServer *server, const QString &address)
        : QObject(socket), FSocket(socket), FServer(server), FAddress(address),
          FLimits(server->FLimits), FBodyLimit(server->FLimit)
    {
        // A fresh connection has the head time-out from the start, so a silent one goes too.
        FDeadline = nowMs() + qint64(limits().headerTimeoutSecs) * 1000;
        FSince = nowMs();
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { leave(); });
    }
    ~ConnectionGuard() override { leave(); }

    // No longer counted. A guard that has left forgets its server: its socket may outlive the
    // count and be deleted only while the server itself is being destroyed.
    void leave()
    {
        if (BodyLimitTcpServer *server = std::exchange(FServer, nullptr))
            server->release(this);
    }

    void reset()
    {
        FReceived = 0;
        FHead.clear();
        FPhase = Phase::Waiting;
        FServed = true;
        FSince = nowMs();
        FDeadline = FSince + qint64(limits().idleTimeoutSecs) * 1000;
    }

    // Called on the sweep: closes the connection when its current phase took too long.
    void checkTime(qint64 now)
    {
        if (now < FDeadline)
            return;
        if (FClosing || FPhase == Phase::Waiting)
            shed();
        else
            answerAndClose("HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\n"
                           "Connection: close\r\n\r\n");
    }

    void shed()
    {
        FClosing = true;
        leave();
        FSocket->abort();
    }

    bool idle() const { return FPhase == Phase::Waiting && !FClosing; }
    qint64 since() const { return FSince; }
    const QString &address() const { return FAddress; }
    bool released = false;
    void detach() { FServer = nullptr; }

private:
    const ConnectionLimits &limits() const { return FLimits; }

    void onReadyRead()
    {
        const qint64 arrived = FSocket->bytesAvailable();
        if (FPhase == Phase::Waiting && arrived > 0) {
            FPhase = Phase::Head;
            const qint64 now = nowMs();
            // A fresh connection keeps the deadline it had from connecting.
            if (FServed)
                FDeadline = now + qint64(limits().headerTimeoutSecs) * 1000;
        }
        FReceived += arrived;
        if (FReceived > FBodyLimit + HeaderAllowance || announcesTooMuch(FSocket->peek(arrived)))
            refuse();
    }

    // A request whose announced length is over the limit is refused before its body comes.
    bool announcesTooMuch(const QByteArray &arrived)
    {
        if (FPhase != Phase::Head)
            return false;
        FHead += arrived;
        const qsizetype end = FHead.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        FPhase = Phase::Body;
        FDeadline = nowMs() + qint64(limits().bodyTimeoutSecs) * 1000;
        const QByteArray head = FHead.left(end).toLower();
        FHead.clear();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        if (at < 0)
            return false;
        const qsizetype lineEnd = head.indexOf("\r\n", at + 2);
        bool ok = false;
        const qint64 length =
            head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong(&ok);
        return ok && length > FBodyLimit;
    }

    void refuse()
    {
        answerAndClose("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n"
                       "Connection: close\r\n\r\n");
    }

    void answerAndClose(const char *reply)
    {
        // Stop the HTTP server from buffering more of this request, answer, and hang up.
        FClosing = true;
        QObject::disconnect(FSocket, &QTcpSocket::readyRead, nullptr, nullptr);
        if (FSocket->isTransactionStarted())
            FSocket->commitTransaction();
        FSocket->readAll();
        FSocket->setReadBufferSize(4096);
        FSocket->write(reply);
        FSocket->disconnectFromHost();
        // A client that does not take its answer loses the connection soon after.
        FDeadline = nowMs() + 1000;
    }

private:
    QTcpSocket *FSocket;
    BodyLimitTcpServer *FServer;
    QString FAddress;
    ConnectionLimits FLimits;
    qint64 FBodyLimit;
    QByteArray FHead;
    qint64 FReceived = 0;
    qint64 FDeadline = 0;
    qint64 FSince = 0;
    Phase FPhase = Phase::Waiting;
    bool FServed = false;
    bool FClosing = false;
};
} // namespace BodyLimitDetail

using BodyLimitDetail::ConnectionGuard;

quint16 BodyLimitTcpServer::listen(QAbstractHttpServer &http, qint64 limit,
                                   const ConnectionLimits &limits, const QHostAddress &address,
                                   quint16 port)
{
    auto *server = new BodyLimitTcpServer(limit, limits, &http);
    if (!server->QTcpServer::listen(address, port)) {
        delete server;
        return 0;
    }
    server->pauseAccepting();
    server->FAccepting =
        new QSocketNotifier(server->socketDescriptor(), QSocketNotifier::Read, server);
    connect(server->FAccepting, &QSocketNotifier::activated, server,
            &BodyLimitTcpServer::acceptWaiting);
    http.bind(server);
    return server->serverPort();
}

BodyLimitTcpServer::BodyLimitTcpServer(qint64 limit, const ConnectionLimits &limits,
                                       QObject *parent)
    : QTcpServer(parent), FLimit(limit), FLimits(limits)
{
    // The HTTP server takes each connection at once; the caps here are the real bound.
    setMaxPendingConnections(1 << 20);
    FSweep.setInterval(SweepMs);
    connect(&FSweep, &QTimer::timeout, this, &BodyLimitTcpServer::sweep);
}

BodyLimitTcpServer::~BodyLimitTcpServer()
{
    delete FAccepting;
    for (ConnectionGuard *guard : std::as_const(FGuards))
        guard->detach();
    FGuards.clear();
}

QString BodyLimitTcpServer::addressKey(const QHostAddress &address)
{
    // The same buckets as the sign-in and creation limits, so one client is one client everywhere.
    return ClientAddress::bucketOf(address.toString());
}

void BodyLimitTcpServer::incomingConnection(qintptr socketDescriptor)
{
    const QHostAddress peer = peerOf(socketDescriptor);
    const QString address = addressKey(peer);
    if ((FPerAddress.value(address) >= FLimits.perAddress && !FLimits.proxies.isTrusted(peer)) ||
        (FGuards.size() >= FLimits.total && !evictIdle())) {
        ::close(int(socketDescriptor));
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        ::close(int(socketDescriptor));
        return;
    }
    FGuards.append(new ConnectionGuard(socket, this, address));
    ++FPerAddress[address];
    if (!FSweep.isActive())
        FSweep.start();
    addPendingConnection(socket);
}

void BodyLimitTcpServer::release(ConnectionGuard *guard)
{
    if (guard->released)
        return;
    guard->released = true;
    FGuards.removeOne(guard);
    auto it = FPerAddress.find(guard->address());
    if (it != FPerAddress.end() && --it.value() <= 0)
        FPerAddress.erase(it);
}

bool BodyLimitTcpServer::evictIdle()
{
    ConnectionGuard *oldest = nullptr;
    for (ConnectionGuard *guard : std::as_const(FGuards))
        if (guard->idle() && (!oldest || guard->since() < oldest->since()))
            oldest = guard;
    if (!oldest)
        return false;
    oldest->shed();
    return true;
}

void BodyLimitTcpServer::sweep()
{
    const qint64 now = nowMs();
    // Closing a connection changes the list.
    const QList<ConnectionGuard *> guards = FGuards;
    for (ConnectionGuard *guard : guards)
        if (FGuards.contains(guard))
            guard->checkTime(now);
    if (FGuards.isEmpty())
        FSweep.stop();
}

void BodyLimitTcpServer::acceptWaiting()
{
    const int listener = int(socketDescriptor());
    for (int i = 0; i < AcceptBatch; ++i) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            incomingConnection(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            outOfDescriptors(errno);
        return;
    }
}

void BodyLimitTcpServer::outOfDescriptors(int error)
{
    // Make room from the idle connections and go on, or rest a moment: the waiting
    // connections stay in the queue meanwhile.
    const bool room = evictIdle();
    const qint64 now = nowMs();
    if (now - FLastShedNote > 10000) {
        FLastShedNote = now;
        RequestLog::note(QStringLiteral("cannot accept a connection (%1); %2")
                             .arg(QString::fromLocal8Bit(std::strerror(error)),
                                  room ? QStringLiteral("closing the longest idle one")
                                       : QStringLiteral("pausing")));
    }
    if (room) {
        QTimer::singleShot(0, this, &BodyLimitTcpServer::acceptWaiting);
        return;
    }
    FAccepting->setEnabled(false);
    QTimer::singleShot(AcceptPauseMs, this, [this] { FAccepting->setEnabled(true); });
}

void BodyLimitTcpServer::requestDone(QTcpSocket *socket)
{
    // The guard has no meta-object of its own, so findChild() cannot tell it apart.
    for (QObject *child : socket->children())
        if (auto *guard = dynamic_cast<ConnectionGuard *>(child))
            guard->reset();
}
