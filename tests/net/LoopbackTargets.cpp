/*
 * Builds three kinds of loopback endpoint from the same bound socket: one listens, one never does,
 * and one listens with its queue already filled. Each constructor stores the port the kernel
 * chose, and each destructor closes what was opened.
 */
#include "tests/net/LoopbackTargets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binding to port 0 lets the kernel pick a free port, so parallel tests do not collide. The chosen
// number is read back in network byte order and converted for the caller.
int BoundSocket(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    port = ntohs(address.sin_port);
    return fd;
}

void Listen(int fd, int backlog)
{
    if (::listen(fd, backlog) != 0)
        throw std::runtime_error("cannot listen on loopback");
}

} // namespace

TAcceptingTarget::TAcceptingTarget()
{
    FFd = BoundSocket(FPort);
    Listen(FFd, 16);
}

TAcceptingTarget::~TAcceptingTarget()
{
    ::close(FFd);
}

TRefusingTarget::TRefusingTarget()
{
    FFd = BoundSocket(FPort);
}

TRefusingTarget::~TRefusingTarget()
{
    ::close(FFd);
}

TFullBacklogTarget::TFullBacklogTarget()
{
    FFd = BoundSocket(FPort);
    // On Linux a backlog of 0 still leaves room for one connection. The filler takes it and must
    // stay open, because nothing accepts it.
    Listen(FFd, 0);
    FFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(FPort);
    if (FFiller < 0 ||
        ::connect(FFiller, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot fill the loopback backlog");
}

TFullBacklogTarget::~TFullBacklogTarget()
{
    ::close(FFiller);
    ::close(FFd);
}
