/*
 * Plays one host against one or more services over blocking sockets, speaking just enough HTTP and
 * SOAP for that. run signs in, repeats NotifyOnline until told to stop and then signs out. It
 * sends all of these through call, which picks the service whose turn it is, opens its link if
 * needed, writes the request and lets readReply take the answer off the link's buffer. The links,
 * the turn and the counters are plain unlocked members, so one thread runs a client and its
 * results are read after that thread has ended.
 */
#include "usersvc/loadgen/LoadClient.h"

#include "usersvc/SoapRequestText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
const QByteArray Path = "/services/UserSoapSvc.dll/soap/IUserOperation";

QByteArray intParam(const char *name, qint64 value)
{
    return QByteArray("<") + name + " xsi:type=\"xsd:int\">" + QByteArray::number(value) + "</" +
           name + ">";
}

// The fault's text, for the report; the service never puts a key or answer in it.
QString faultOf(const QByteArray &body)
{
    // The capture ends at the next tag or after 200 characters, so a long fault cannot flood the
    // report. An empty body, or one without a faultstring, becomes "no answer".
    static const QRegularExpression text(QStringLiteral("<faultstring>([^<]{0,200})"));
    const QRegularExpressionMatch m = text.match(QString::fromUtf8(body));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("no answer");
}
} // namespace

// The list of services must not be empty, since its size divides the index. Clients start at
// different services to spread the load: with 3 services, client 4 starts at 1 and goes on to 2
// and then 0. Sockets are opened on first use.
LoadClient::LoadClient(const QList<LoadEndpoint> &services, int index, const Settings &settings)
    : FServices(services), FIndex(index), FSettings(settings), FLinks(size_t(services.size())),
      FTurn(size_t(index) % size_t(services.size())), FCallsPer(size_t(services.size()), 0)
{}

LoadClient::~LoadClient()
{
    for (const Link &link : FLinks)
        if (link.socket >= 0)
            ::close(link.socket);
}

// A refused connection leaves the socket at -1, which makes call try again when this service's
// turn comes round.
bool LoadClient::connectLink(size_t service)
{
    Link &link = FLinks[service];
    const LoadEndpoint &to = FServices[qsizetype(service)];
    link.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(to.port);
    // LoadEndpoint admits loopback IPv4 only.
    if (link.socket < 0 || ::inet_pton(AF_INET, to.host.toLatin1().constData(), &addr.sin_addr) != 1)
        return false;
    // Each host comes from a loopback address of its own, as real hosts do, so the service's
    // limits per client address apply to each alone.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr =
        htonl((127u << 24) | (quint32(1 + FIndex / 250) << 8) | quint32(2 + FIndex % 250));
    ::bind(link.socket, reinterpret_cast<sockaddr *>(&local), sizeof local);
    if (::connect(link.socket, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(link.socket);
        link.socket = -1;
        return false;
    }
    // Without this the system may hold back a small segment until an earlier one is acknowledged,
    // and that wait would show up as latency of the service.
    const int one = 1;
    ::setsockopt(link.socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// Blocks until one whole reply is buffered. A closed connection or a failed read gives an empty
// reply with ok false, which call takes as a lost link.
LoadClient::Reply LoadClient::readReply(Link &link)
{
    for (;;) {
        const qsizetype end = link.buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            // HTTP header names ignore case, so the search runs on a lowered copy. Without a
            // Content-Length the body counts as empty.
            const QByteArray head = link.buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qint64 length =
                at < 0
                    ? 0
                    : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            // With the blank line at 120 and a length of 300, the reply is complete at 424 bytes.
            // Those are cut off, and anything after them stays for the next reply.
            if (link.buffer.size() >= end + 4 + length) {
                Reply reply{link.buffer.startsWith("HTTP/1.1 200"),
                            link.buffer.mid(end + 4, length)};
                link.buffer.remove(0, end + 4 + length);
                return reply;
            }
        }
        char chunk[8192];
        const ssize_t n = ::read(link.socket, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        link.buffer.append(chunk, n);
    }
}

LoadClient::Reply LoadClient::call(const char *operation, const QByteArray &body,
                                   const QByteArray &extraHeaders)
{
    const size_t service = FTurn;
    FLastService = service;
    // The turn moves on before anything can fail, so with several services the call after a
    // failure goes to another one. FLastService keeps the one used here, for run to credit the
    // measured call to.
    FTurn = (FTurn + 1) % FLinks.size();
    Link &link = FLinks[service];
    if (link.socket < 0 && !connectLink(service)) {
        FError = QStringLiteral("cannot connect to %1").arg(FServices[qsizetype(service)].text());
        return {};
    }
    const QByteArray request =
        "POST " + Path + " HTTP/1.1\r\nHost: " + FServices[qsizetype(service)].host.toLatin1() +
        "\r\nContent-Type: text/xml\r\nSOAPAction: \"\"\r\n" + extraHeaders +
        "Connection: Keep-Alive\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n" + body;
    qsizetype sent = 0;
    Reply reply;
    // send may accept only part of the request, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error return; otherwise SIGPIPE would end the whole process.
    while (sent < request.size()) {
        const ssize_t n =
            ::send(link.socket, request.constData() + sent, size_t(request.size() - sent),
                   MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    if (sent == request.size())
        reply = readReply(link);
    // Covers a failed send, a failed read and an answer without a body alike. The buffer is
    // emptied with the socket, because leftover bytes would be taken for the start of the next
    // connection's reply.
    if (reply.body.isEmpty()) {
        // A connection the service closed (idle time-out, restart) is opened again next turn.
        ::close(link.socket);
        link.socket = -1;
        link.buffer.clear();
    }
    // Keeps the latest failure. A failed LogOut is noted here too, although run does not count it.
    if (!reply.ok)
        FError = QStringLiteral("%1 at %2: %3")
                     .arg(QLatin1String(operation), FServices[qsizetype(service)].text(),
                          faultOf(reply.body));
    if (FSettings.verbose)
        std::printf("%s  client %d  %-12s -> %s  %s\n",
                    QDateTime::currentDateTime()
                        .toString(QStringLiteral("HH:mm:ss.zzz"))
                        .toLatin1()
                        .constData(),
                    FIndex, operation, FServices[qsizetype(service)].text().toLatin1().constData(),
                    reply.ok ? "ok" : FError.toUtf8().constData());
    return reply;
}

void LoadClient::run(const std::atomic<bool> &stop, Clock::time_point measureFrom)
{
    const qint32 ranNum = 1000 + FIndex;
    const Reply login = call("LogIn", SoapRequestText("LogIn", "<RegKey xsi:type=\"xsd:string\">" +
                                                                   FSettings.key.toLatin1() +
                                                                   "</RegKey>" +
                                                                   intParam("LangId", 1033) +
                                                                   intParam("RanNum", ranNum)));
    static const QRegularExpression returned(QStringLiteral("<return[^>]*>(-?\\d+)</return>"));
    const QRegularExpressionMatch m = returned.match(QString::fromUtf8(login.body));
    // Without a user id there is no session to report on or to sign out of, so the client ends
    // with one failure.
    if (!login.ok || !m.hasMatch()) {
        ++FFailures;
        return;
    }
    const qint64 userId = m.captured(1).toLongLong();
    const QByteArray session = intParam("UserId", userId) + intParam("RanNum", ranNum);
    // 10.0.<index>.1 (and .2 when moving), packed with the first number in the low byte.
    QByteArray notify[2];
    // These stay empty unless forwarded is set, and call then adds no header.
    QByteArray forwardedFor[2];
    for (quint32 last : {1u, 2u}) {
        if (FSettings.forwarded)
            forwardedFor[last - 1] = QStringLiteral("X-Forwarded-For: 10.0.%1.%2\r\n")
                                         .arg(FIndex & 0xff)
                                         .arg(last)
                                         .toLatin1();
        // For index 5 and last 1 the bytes from the lowest up are 10, 0, 5 and 1, which makes
        // 17104906. The index is cut to one byte, so client 256 reports the same addresses as
        // client 0.
        const qint64 ip = qint32(10u | (quint32(FIndex & 0xff) << 16) | (last << 24));
        notify[last - 1] = SoapRequestText("NotifyOnline", session + intParam("OnlineIP", ip) +
                                                               intParam("OnlinePort", 80));
    }
    const auto pause = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(FSettings.intervalSeconds));
    int turn = 0;
    FLatencies.reserve(1 << 16);
    while (!stop.load(std::memory_order_relaxed)) {
        // The requests are built before the loop, so the time covers call alone, including a
        // connect if the link was closed.
        const Clock::time_point start = Clock::now();
        const bool ok = call("NotifyOnline", notify[turn], forwardedFor[turn]).ok;
        turn = FSettings.moving ? 1 - turn : 0;
        const Clock::time_point end = Clock::now();
        // One failed report ends the loop, during warm-up too, but the LogOut below is still sent.
        if (!ok) {
            ++FFailures;
            break;
        }
        if (start >= measureFrom) {
            FLatencies.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            ++FCallsPer[FLastService];
        }
        // The pause runs from the start of the call, not its end. With 0.25 s and an answer after
        // 30 ms, about 220 ms remain, slept in slices of at most 100 ms so that stop is noticed
        // soon. A call slower than the interval is followed by the next at once.
        for (const Clock::time_point next = start + pause;
             Clock::now() < next && !stop.load(std::memory_order_relaxed);)
            std::this_thread::sleep_for(
                std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(100)));
    }
    call("LogOut", SoapRequestText("LogOut", session));
}
