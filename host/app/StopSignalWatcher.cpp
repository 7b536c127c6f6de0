/*
 * Carries stop signals into the event loop: OnSignal writes the signal's number to a socket pair,
 * the notifier wakes the loop, and Drain emits it.
 */
#include "host/app/StopSignalWatcher.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A signal handler can reach no object, so the write end is process-wide; one watcher at a time.
int SignalPipe[2] = {-1, -1};

void OnSignal(int signalNumber)
{
    // write can change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    errno = savedErrno;
}

void Install(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}
} // namespace

StopSignalWatcher::StopSignalWatcher(QObject *parent) : QObject(parent)
{
    // Non-blocking ends keep a full buffer from stalling the handler, and let Drain's loop stop
    // when empty. On failure no handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &StopSignalWatcher::Drain);
    Install(SIGTERM, OnSignal);
    Install(SIGINT, OnSignal);
}

StopSignalWatcher::~StopSignalWatcher()
{
    if (!FNotifier)
        return;
    // Restore the default actions before closing, or a late signal would write to a closed
    // descriptor.
    Install(SIGTERM, SIG_DFL);
    Install(SIGINT, SIG_DFL);
    delete FNotifier;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

void StopSignalWatcher::Drain()
{
    unsigned char byte = 0;
    while (::read(SignalPipe[0], &byte, 1) == 1)
        Q_EMIT stopRequested(byte);
}
