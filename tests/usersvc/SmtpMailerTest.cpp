// Mail over SMTP to a minimal relay on loopback.
#include "usersvc/SmtpMailer.h"
#include "common/QuillonError.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Accepts one session and answers every command with success, keeping what it was told.
class FakeRelay
{
public:
    FakeRelay()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // sin_port stays 0, so the kernel picks a free port; getsockname() below reads back which
        // one.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(FListener, 1);
        socklen_t len = sizeof addr;
        ::getsockname(FListener, reinterpret_cast<sockaddr *>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        // The thread starts last, when the socket is already listening. A client may therefore
        // connect before serve() reaches accept(): the connection waits in the backlog.
        FThread = std::thread([this] { serve(); });
    }
    // If no client ever came, serve() is still blocked in accept(); the shutdown wakes it with an
    // error, and the join can return.
    ~FakeRelay()
    {
        ::shutdown(FListener, SHUT_RDWR);
        FThread.join();
        ::close(FListener);
    }
    int port() const { return FPort; }
    // Joining waits for the session to end, which is why FTranscript can be read without a lock.
    // The empty thread put in its place keeps FThread joinable for the destructor. Called before a
    // client has connected, this blocks.
    std::string transcript()
    {
        FThread.join();
        FThread = std::thread([] {});
        return FTranscript;
    }

private:
    void serve()
    {
        const int fd = ::accept(FListener, nullptr, nullptr);
        if (fd < 0)
            return;
        say(fd, "220 relay\r\n");
        std::string buffer;
        // True between DATA and the lone dot that ends the message; it decides which terminator is
        // searched for and whether the text is a command.
        bool data = false;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer.append(chunk, size_t(n));
            // The transcript keeps the raw bytes, so the doubled dots of the message body stay
            // visible to the tests.
            FTranscript.append(chunk, size_t(n));
            // TCP does not keep commands apart: one read may bring several or half of one. From
            // "MAIL FROM:<a>\r\nRCPT" the MAIL command is answered and "RCPT" stays in the buffer
            // until its line end arrives.
            for (size_t end;
                 (end = buffer.find(data ? "\r\n.\r\n" : "\r\n")) != std::string::npos;) {
                const std::string line = buffer.substr(0, end);
                // Five bytes for CRLF, dot, CRLF after a message, two for the CRLF after a
                // command.
                buffer.erase(0, end + (data ? 5 : 2));
                if (data) {
                    data = false;
                    say(fd, "250 queued\r\n");
                } else if (line.rfind("DATA", 0) == 0) {
                    data = true;
                    say(fd, "354 go on\r\n");
                } else if (line.rfind("QUIT", 0) == 0) {
                    say(fd, "221 bye\r\n");
                    ::close(fd);
                    return;
                } else {
                    say(fd, "250 ok\r\n");
                }
            }
        }
        ::close(fd);
    }
    static void say(int fd, const char *text)
    {
        [[maybe_unused]] auto n = ::write(fd, text, strlen(text));
    }

    int FListener = -1;
    int FPort = 0;
    std::thread FThread;
    std::string FTranscript;
};

MailMessage message()
{
    MailMessage m;
    m.from = QStringLiteral("svc@quillon.test");
    m.to = QStringLiteral("owner@quillon.test");
    m.subject = QStringLiteral("Your key");
    // The line with a single dot would end the message early if it were sent as it stands, and
    // "end" would be taken for a command.
    m.body = QStringLiteral("Account key: 1-ABCDEFGHIJKLMNOP\n.\nend");
    m.date = QDateTime::currentDateTimeUtc();
    return m;
}

TEST(SmtpMailerTest, HandsTheMessageToTheRelay)
{
    FakeRelay relay;
    SmtpMailer(QStringLiteral("smtp://127.0.0.1:%1").arg(relay.port())).send(message());
    // This returns once the relay's session is over, so the checks below see everything that was
    // sent.
    const std::string t = relay.transcript();
    EXPECT_NE(t.find("MAIL FROM:<svc@quillon.test>"), std::string::npos) << t;
    EXPECT_NE(t.find("RCPT TO:<owner@quillon.test>"), std::string::npos) << t;
    EXPECT_NE(t.find("Subject: Your key\r\n"), std::string::npos) << t;
    // Line feeds have become CRLF, and the lone dot is doubled as SMTP requires.
    EXPECT_NE(t.find("Account key: 1-ABCDEFGHIJKLMNOP\r\n..\r\nend"), std::string::npos) << t;
}

TEST(SmtpMailerTest, RelayFailuresAreErrors)
{
    // The scheme is refused by the constructor already; no send() is needed for the error.
    EXPECT_THROW(SmtpMailer(QStringLiteral("http://127.0.0.1:1")), QuillonError);
    // A port that was just bound and released: nobody listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    const int closedPort = ntohs(addr.sin_port);
    ::close(fd);
    // The URL is well formed, so here construction succeeds and it is the connection attempt in
    // send() that fails.
    EXPECT_THROW(SmtpMailer(QStringLiteral("smtp://127.0.0.1:%1").arg(closedPort)).send(message()),
                 QuillonError);
}
} // namespace
