/*
 * Plays a small SMTP server on its own thread, handling sessions one after another so that tests
 * can read what was delivered or refused. The constructor opens the listener before it starts
 * serve(), which hands each accepted connection to session(). Both loops poll for 100 ms at a time
 * to notice FStopping. The message list is shared under FMutex, while the flags and the refusal
 * counter are atomic.
 */
#include "tests/usersvc/SmtpStandIn.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
void say(int fd, const char *text)
{
    [[maybe_unused]] auto n = ::write(fd, text, std::strlen(text));
}
} // namespace

SmtpStandIn::SmtpStandIn()
{
    // Close-on-exec keeps the socket out of programs the tests start, which would otherwise hold
    // the port open.
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(FListener, 8);
    socklen_t len = sizeof addr;
    ::getsockname(FListener, reinterpret_cast<sockaddr *>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { serve(); });
}

SmtpStandIn::~SmtpStandIn()
{
    // The flag goes up before the join, and the listener is closed after it because serve() uses
    // the descriptor until it ends.
    FStopping = true;
    FThread.join();
    ::close(FListener);
}

QByteArrayList SmtpStandIn::messages()
{
    QMutexLocker lock(&FMutex);
    return FMessages;
}

void SmtpStandIn::serve()
{
    while (!FStopping) {
        pollfd p{FListener, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // Further clients wait in the listen backlog until this session is over.
            session(fd);
            ::close(fd);
        }
    }
}

void SmtpStandIn::session(int fd)
{
    say(fd, "220 stand-in\r\n");
    QByteArray buffer;
    QByteArray message;
    bool data = false;
    char chunk[4096];
    while (!FStopping) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return;
        buffer.append(chunk, n);
        // In a message the end is CRLF, dot, CRLF (5 bytes), otherwise CRLF (2 bytes). Incomplete
        // input stays in the buffer for the next read.
        for (qsizetype end; (end = buffer.indexOf(data ? "\r\n.\r\n" : "\r\n")) >= 0;) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + (data ? 5 : 2));
            if (data) {
                data = false;
                QMutexLocker lock(&FMutex);
                // Stored before the 250 goes out, so a client that has seen the reply finds its
                // message in messages(). Headers and doubled dots are kept as received.
                FMessages.append(line);
                say(fd, "250 queued\r\n");
            } else if (line.startsWith("RCPT") && FRefusing) {
                // Counted before the reply, so the number is up to date once the client knows of
                // the refusal.
                ++FRefusals;
                say(fd, "550 no such user here\r\n");
            } else if (line.startsWith("DATA")) {
                data = true;
                say(fd, "354 go on\r\n");
            } else if (line.startsWith("QUIT")) {
                say(fd, "221 bye\r\n");
                return;
            } else {
                say(fd, "250 ok\r\n");
            }
        }
    }
}
