/*
 * Writes request lines and free-form notes to stderr; turning logging off silences write() but not
 * note(), and the atomic flag can be switched from any thread.
 */
#include "usersvc/RequestLog.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> Enabled{true};
}

void RequestLog::setEnabled(bool enabled)
{
    Enabled = enabled;
}

void RequestLog::write(const QString &operation, qint64 sequence, const QString &outcome)
{
    if (!Enabled)
        return;
    // A sequence of 0 or less prints as seq=-.
    const QByteArray seq = sequence > 0 ? QByteArray::number(sequence) : QByteArray("-");
    std::fprintf(stderr, "quillon-usersvc: %s seq=%s %s\n", operation.toUtf8().constData(),
                 seq.constData(), outcome.toUtf8().constData());
}

void RequestLog::note(const QString &text)
{
    std::fprintf(stderr, "quillon-usersvc: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}
