#include "usersvc/loadgen/LoadClient.h"

#include "usersvc/SoapRequestText.h"

#include <QRegularExpression>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QByteArray Path = "/services/UserSoapSvc.dll/soap/IUserOperation";

QByteArray intParam(const char *name, qint64 value)
{
    return QByteArray("<") + name + " xsi:type=\"xsd:int\">" + QByteArray::number(value) + "</" +
           name + ">";
}
} // namespace

LoadClient::LoadClient(const QString &host, quint16 port, int index, const QString &key,
                       bool moving, bool forwarded)
    : FHost(host), FPort(port), FIndex(index), FKey(key), FMoving(moving), FForwarded(forwarded)
{}

LoadClient::~LoadClient()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

bool LoadClient::connectSocket()
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(FPort);
    if (::inet_pton(AF_INET, FHost.toLatin1().constData(), &addr.sin_addr) != 1) {
        FError = QStringLiteral("cannot connect to %1:%2").arg(FHost).arg(FPort);
        return false;
    }
    // On loopback each host comes from an address of its own, as real hosts do, so the
    // service's limits per client address apply to each alone.
    if ((ntohl(addr.sin_addr.s_addr) >> 24) == 127) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr =
            htonl((127u << 24) | (quint32(1 + FIndex / 250) << 8) | quint32(2 + FIndex % 250));
        ::bind(FSocket, reinterpret_cast<sockaddr *>(&local), sizeof local);
    }
    if (::connect(FSocket, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        FError = QStringLiteral("cannot connect to %1:%2").arg(FHost).arg(FPort);
        return false;
    }
    const int one = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

QByteArray LoadClient::readReply()
{
    for (;;) {
        const qsizetype end = FBuffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = FBuffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qint64 length =
                at < 0
                    ? 0
                    : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            if (FBuffer.size() >= end + 4 + length) {
                const bool ok = FBuffer.startsWith("HTTP/1.1 200");
                const QByteArray body = FBuffer.mid(end + 4, length);
                FBuffer.remove(0, end + 4 + length);
                return ok ? body : QByteArray();
            }
        }
        char chunk[8192];
        const ssize_t n = ::read(FSocket, chunk, sizeof chunk);
        if (n <= 0)
            return QByteArray();
        FBuffer.append(chunk, n);
    }
}

QByteArray LoadClient::call(const QByteArray &body, const QByteArray &extraHeaders)
{
    const QByteArray request =
        "POST " + Path + " HTTP/1.1\r\nHost: " + FHost.toLatin1() +
        "\r\nContent-Type: text/xml\r\nSOAPAction: \"\"\r\n" + extraHeaders +
        "Connection: Keep-Alive\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n" + body;
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n =
            ::write(FSocket, request.constData() + sent, size_t(request.size() - sent));
        if (n <= 0)
            return QByteArray();
        sent += n;
    }
    return readReply();
}

void LoadClient::run(const std::atomic<bool> &stop, Clock::time_point measureFrom)
{
    if (!connectSocket())
        return;
    const qint32 ranNum = 1000 + FIndex;
    const QByteArray login = call(SoapRequestText(
        "LogIn", "<RegKey xsi:type=\"xsd:string\">" + FKey.toLatin1() + "</RegKey>" +
                     intParam("LangId", 1033) + intParam("RanNum", ranNum)));
    static const QRegularExpression returned(QStringLiteral("<return[^>]*>(-?\\d+)</return>"));
    const QRegularExpressionMatch m = returned.match(QString::fromUtf8(login));
    if (!m.hasMatch()) {
        FError = QStringLiteral("LogIn failed");
        return;
    }
    const qint64 userId = m.captured(1).toLongLong();
    const QByteArray session = intParam("UserId", userId) + intParam("RanNum", ranNum);
    // 10.0.<index>.1 (and .2 when moving), packed with the first number in the low byte.
    QByteArray notify[2];
    QByteArray forwardedFor[2];
    for (quint32 last : {1u, 2u}) {
        if (FForwarded)
            forwardedFor[last - 1] = QStringLiteral("X-Forwarded-For: 10.0.%1.%2\r\n")
                                         .arg(FIndex & 0xff)
                                         .arg(last)
                                         .toLatin1();
        const qint64 ip = qint32(10u | (quint32(FIndex & 0xff) << 16) | (last << 24));
        notify[last - 1] = SoapRequestText("NotifyOnline", session + intParam("OnlineIP", ip) +
                                                               intParam("OnlinePort", 80));
    }
    int turn = 0;
    FLatencies.reserve(1 << 16);
    while (!stop.load(std::memory_order_relaxed)) {
        const Clock::time_point start = Clock::now();
        const bool ok = !call(notify[turn], forwardedFor[turn]).isNull();
        turn = FMoving ? 1 - turn : 0;
        const Clock::time_point end = Clock::now();
        if (!ok) {
            ++FFailures;
            FError = QStringLiteral("NotifyOnline failed");
            break;
        }
        if (start >= measureFrom)
            FLatencies.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    call(SoapRequestText("LogOut", session));
}
