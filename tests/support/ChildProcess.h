#pragma once

#include <QProcess>
#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <unistd.h>

// Ties a child that a test starts to the test's life: when the test process dies (killed by a
// time-out or a signal), the kernel sends the child SIGTERM, so no service, host or bus daemon is
// left running. The signal follows the thread that started the child, so start children from
// the test's main thread. more, when given, runs in the child after that, before the program.
inline void EndWithTest(QProcess &process, std::function<void()> more = {})
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, more = std::move(more)] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test may have died before the request took effect: then nobody sends the signal.
        if (::getppid() != parent)
            ::_exit(127);
        if (more)
            more();
    });
}
