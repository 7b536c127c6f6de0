/*
 * Sends queued mails one at a time on a worker thread, while queue, timer and flags stay on the
 * object's own thread. Sending only stores the mail and wakes the timer; the timer claims a due
 * mail, the worker hands it to the transport, and the result is posted back, where the mail is
 * removed or given a later try. Mails gather in the queue until start() is called. Delivery
 * failures reach the log, not the caller of send().
 */
#include "usersvc/QueuedMailer.h"

#include "common/QuillonError.h"
#include "usersvc/IClock.h"
#include "usersvc/MailQueue.h"
#include "usersvc/RequestLog.h"

namespace {
// A mail is looked at again at least this often, so a clock step cannot strand it.
constexpr qint64 LongestSleepSecs = 60;
// With nothing queued here, another instance on the same database may still leave mail, or die
// holding some.
constexpr qint64 IdleLookSecs = 15;
} // namespace

QueuedMailer::QueuedMailer(MailQueue &queue, IMailer &transport, const IClock &clock,
                           const MailRetry &retry, QObject *parent)
    : QObject(parent), FQueue(queue), FTransport(transport), FClock(clock), FRetry(retry)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &QueuedMailer::sendNext);
}

QueuedMailer::~QueuedMailer()
{
    // Cancel before join, so the wait for a running delivery can be short. The join is required:
    // the worker uses this object and the transport, and destroying a joinable std::thread ends
    // the program.
    FStarted = false;
    FTransport.cancel();
    if (FWorker.joinable())
        FWorker.join();
}

void QueuedMailer::send(const MailMessage &message)
{
    FQueue.add(message, FClock.nowSecs());
    wake();
}

void QueuedMailer::start()
{
    FStarted = true;
    wake();
}

void QueuedMailer::wake()
{
    // Later, from the event loop: the mail's transaction has ended by then.
    if (FStarted && !FBusy)
        FTimer.start(0);
}

void QueuedMailer::scheduleNext()
{
    qint64 wait = -1;
    try {
        wait = FQueue.secondsToNext(FClock.nowSecs());
    } catch (const QuillonError &) {
        wait = LongestSleepSecs;
    }
    // A wait of 200 s is cut to 60 s, 0 fires at once, and -1 (empty queue) looks again after 15
    // s.
    FTimer.start(int((wait >= 0 ? qMin(wait, LongestSleepSecs) : IdleLookSecs) * 1000));
}

void QueuedMailer::sendNext()
{
    if (!FStarted || FBusy)
        return;
    std::optional<MailQueue::Entry> entry;
    try {
        entry = FQueue.claimNext(FClock.nowSecs());
    } catch (const QuillonError &) {
        FTimer.start(int(LongestSleepSecs * 1000));
        return;
    }
    if (!entry) {
        scheduleNext();
        return;
    }
    FBusy = true;
    // The previous worker has already posted its result, so this hardly waits; assigning over a
    // joinable thread would end the program.
    if (FWorker.joinable())
        FWorker.join();
    FWorker = std::thread([this, e = *entry] {
        QString error;
        try {
            FTransport.send(e.message);
        } catch (const QuillonError &x) {
            error = x.message();
            // An empty text means success in finished(), so a failure without a message needs one.
            if (error.isEmpty())
                error = QStringLiteral("unknown error");
        }
        // Queued to this object's thread, because the queue's database connection and the timer
        // must not be used from the worker.
        QMetaObject::invokeMethod(
            this,
            [this, id = e.id, attempts = e.attempts + 1, to = e.message.to, error] {
                finished(id, attempts, to, error);
            },
            Qt::QueuedConnection);
    });
}

void QueuedMailer::finished(qint64 id, int attempts, const QString &recipient, const QString &error)
{
    // Cleared before anything can fail; otherwise sendNext() would turn back at its guard for
    // good.
    FBusy = false;
    try {
        if (error.isEmpty()) {
            FQueue.remove(id);
            RequestLog::write(QStringLiteral("Mail"), 0, QStringLiteral("%1 sent").arg(id));
        } else if (attempts >= FRetry.tries) {
            FQueue.remove(id);
            RequestLog::note(QStringLiteral("mail %1 to %2 dropped after %3 tries: %4")
                                 .arg(id)
                                 .arg(recipient)
                                 .arg(attempts)
                                 .arg(error));
        } else {
            qint64 delay = FRetry.firstDelaySecs;
            // Doubles per failed try: with a first delay of 60 and a maximum of 3600, try 3 waits
            // 240 s and try 7 reaches 3840, cut to 3600. Stopping at the maximum also keeps many
            // tries from overflowing.
            for (int i = 1; i < attempts && delay < FRetry.maxDelaySecs; ++i)
                delay *= 2;
            delay = qMin<qint64>(delay, FRetry.maxDelaySecs);
            FQueue.retryAt(id, attempts, FClock.nowSecs() + delay);
            RequestLog::note(QStringLiteral("mail %1 to %2 failed (try %3 of %4), next in %5 s:"
                                            " %6")
                                 .arg(id)
                                 .arg(recipient)
                                 .arg(attempts)
                                 .arg(FRetry.tries)
                                 .arg(delay)
                                 .arg(error));
        }
    } catch (const QuillonError &) {
        // The database refused; the mail stays as it was and is tried again after a pause.
        FTimer.start(int(LongestSleepSecs * 1000));
        return;
    }
    if (FStarted)
        sendNext();
}
