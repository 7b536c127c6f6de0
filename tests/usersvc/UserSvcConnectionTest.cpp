// Connections are bounded in time and in number, on the SOAP and the web side alike.
#include "tests/usersvc/RawHttp.h"
#include "tests/usersvc/UserSvcHarness.h"
#include "usersvc/BodyLimitTcpServer.h"
#include "usersvc/SoapRequestText.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Used by request() for raw sockets and passed to rawPost() where a source address is given.
const QByteArray Endpoint = "/services/UserSoapSvc.dll/soap/IUserOperation";

// A connected socket from a loopback address; -1 when the connection failed.
int connectFrom(const char *from, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    // The port stays 0, so the system picks a free one; binding fixes only the source address.
    // Linux accepts any 127.x.x.x address here without further set-up.
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    // A valid descriptor shows only that the system completed the connection. The service may
    // still close it, so the tests look for a refusal by reading.
    return fd;
}

void send(int fd, const QByteArray &bytes)
{
    // The service may have closed the connection already. MSG_NOSIGNAL turns that into an error,
    // which is ignored, where SIGPIPE would end the test program.
    [[maybe_unused]] auto n = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

// Reads until the service closes the connection or `ms` pass; what came, and whether it closed.
struct Ending
{
    bool closed = false;
    QByteArray received;
};

// `meanwhile` runs after a wait of about 100 ms that brought no data, which sets the pace of the
// trickling. Tests also call this with a short time just to let the service catch up.
Ending readUntilClosed(int fd, int ms, const std::function<void()> &meanwhile = {})
{
    Ending e;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            // Zero is an orderly close and a negative value an error such as a reset; both count
            // as closed.
            if (n <= 0) {
                e.closed = true;
                return e;
            }
            e.received.append(chunk, n);
        } else if (meanwhile) {
            meanwhile();
        }
    }
    return e;
}

// Content-Length gives the full size of the body, so a request cut short leaves the service
// waiting for the rest. No Connection header is sent, so under HTTP/1.1 the connection stays open
// after the answer.
QByteArray request(const QByteArray &body)
{
    return "POST " + Endpoint +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A call that needs no session, so it works on any fresh connection.
const QByteArray CheckExist =
    SoapRequestText("CheckExist", "<Domain xsi:type=\"xsd:string\">a.example</Domain>");

// One way of holding a connection open without completing or using it.
struct SlowCase
{
    const char *name;
    QByteArray first;   // sent at once
    QByteArray trickle; // one byte of it every 100 ms or so, to stretch the phase
    QByteArray expect;  // the start of what the service answers, if anything
};
} // namespace

// Every limit is one second and the wait is eight, so a connection still open at the end was not
// bounded by its limit.
TEST(UserSvcConnectionTest, SlowOrSilentConnectionsAreClosedWhileOthersAreServed)
{
    UserSvcHarness::Setup setup;
    setup.web = true;
    setup.connections.headerTimeoutSecs = 1;
    setup.connections.bodyTimeoutSecs = 1;
    setup.connections.idleTimeoutSecs = 1;
    UserSvcHarness harness(setup);
    const QByteArray full = request(CheckExist);
    // In "body trickled" the missing 100 bytes would take about 10 seconds, longer than the wait
    // of 8, so only a limit on the whole body can end it. "body short" never sends its last 40
    // bytes. An empty expected answer matches anything.
    const SlowCase cases[] = {
        {"silent", "", "", ""},
        // Trickled for longer than the wait below: each byte must not restart the clock.
        {"head trickled", "POST " + Endpoint + " HTTP/1.1\r\n", "X-A: " + QByteArray(100, 'b'),
         "HTTP/1.1 408"},
        {"body short", full.left(full.size() - 40), "", "HTTP/1.1 408"},
        {"body trickled", full.left(full.size() - 100), full.right(100), "HTTP/1.1 408"},
        {"idle after an answer", full, "", "HTTP/1.1 200"},
    };
    for (quint16 port : {harness.port(), harness.webPort()}) {
        for (const SlowCase &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(port);
            const int fd = connectFrom("127.0.0.31", port);
            ASSERT_GE(fd, 0);
            send(fd, c.first);
            qsizetype trickled = 0;
            // Sends the next single byte at each quiet moment and stops when the text is used up.
            const Ending e = readUntilClosed(fd, 8000, [&] {
                if (trickled < c.trickle.size())
                    send(fd, c.trickle.mid(trickled++, 1));
            });
            EXPECT_TRUE(e.closed);
            // The answers are checked on the SOAP port only; on the web port it is enough that the
            // connection ends.
            if (port == harness.port()) {
                EXPECT_TRUE(e.received.startsWith(c.expect)) << e.received.constData();
            }
            ::close(fd);
        }
    }
    // After all the stalled connections, an ordinary call must still get its answer.
    EXPECT_EQ(rawPost(harness.port(), CheckExist).status, 200);
}

// Fills one address to its cap of 3, then the service to its total of 6. Going over the cap
// refuses the newcomer, while a full service gives up its oldest idle connection.
TEST(UserSvcConnectionTest, CapsPerAddressAndInAllMakeRoomFromIdleConnections)
{
    UserSvcHarness::Setup setup;
    setup.connections.perAddress = 3;
    setup.connections.total = 6;
    UserSvcHarness harness(setup);
    const quint16 port = harness.port();

    QList<int> first;
    for (int i = 0; i < 3; ++i)
        first.append(connectFrom("127.0.0.41", port));
    // Let the service take them in the order they came.
    ASSERT_EQ(readUntilClosed(first.first(), 300).closed, false);
    const int beyond = connectFrom("127.0.0.41", port);
    EXPECT_TRUE(readUntilClosed(beyond, 3000).closed) << "a fourth from one address is refused";
    ::close(beyond);
    // The refusal must not cost any of the three earlier connections.
    for (int fd : first)
        EXPECT_FALSE(readUntilClosed(fd, 100).closed);

    // With the refused one gone, these bring the total from three to exactly six.
    QList<int> second;
    for (int i = 0; i < 3; ++i)
        second.append(connectFrom("127.0.0.42", port));
    // Gives the service time to accept all three before the next call arrives.
    readUntilClosed(second.first(), 300);
    // All six places are taken by idle connections: the oldest one makes room for a call.
    const RawReply reply = rawPost(port, CheckExist, Endpoint, QHostAddress("127.0.0.43"));
    EXPECT_EQ(reply.status, 200);
    // The very first connection of all is the oldest, so it is the one given up.
    EXPECT_TRUE(readUntilClosed(first.first(), 3000).closed);
    for (int fd : second)
        EXPECT_FALSE(readUntilClosed(fd, 100).closed);
    for (int fd : first + second)
        ::close(fd);
}

// Four connections from the proxy exceed the cap of 2 and must stay, while the third from an
// ordinary address is closed.
TEST(UserSvcConnectionTest, ATrustedProxyIsNotHeldToTheCapPerAddress)
{
    UserSvcHarness::Setup setup;
    setup.connections.perAddress = 2;
    setup.trustedProxies = QStringLiteral("127.0.0.44");
    UserSvcHarness harness(setup);
    const quint16 port = harness.port();

    QList<int> proxied;
    for (int i = 0; i < 4; ++i)
        proxied.append(connectFrom("127.0.0.44", port));
    QList<int> direct;
    for (int i = 0; i < 3; ++i)
        direct.append(connectFrom("127.0.0.45", port));
    readUntilClosed(proxied.first(), 300);
    for (int fd : proxied)
        EXPECT_FALSE(readUntilClosed(fd, 100).closed) << "the proxy carries many clients";
    // The last of the three was opened when its address already had two, so it is the one over the
    // cap.
    EXPECT_TRUE(readUntilClosed(direct.last(), 3000).closed) << "others keep their cap";
    for (int fd : proxied + direct)
        ::close(fd);
}

// An IPv4 address in IPv6 form shares the key of the plain one. IPv6 addresses are cut to their
// first 64 bits, because a single client can usually choose the rest freely: the endings aaaa::1
// and bbbb::9 give one key, and another fourth group gives a different one.
TEST(UserSvcConnectionTest, AddressesAreCountedPerClientNotPerSpelling)
{
    const struct
    {
        const char *address;
        const char *key;
    } rows[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:bbbb::9", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(BodyLimitTcpServer::addressKey(QHostAddress(QString::fromLatin1(row.address))),
                  QString::fromLatin1(row.key))
            << row.address;
}
