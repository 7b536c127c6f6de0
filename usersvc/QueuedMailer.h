#pragma once

#include "usersvc/IMailer.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <thread>

class IClock;
class MailQueue;

// How often a mail is tried and how long the pauses between tries are.
struct MailRetry
{
    int tries = 8;
    // The pause after the first failure, doubled after each further one.
    int firstDelaySecs = 60;
    int maxDelaySecs = 3600;
};

// The service's mailer: a mail is only written to the queue, so no answer of the mail server
// can fail an operation. The queue is handed on in the background, one mail at a time on a
// thread of its own, with pauses after failures; a mail that still fails after the last try is
// dropped and logged without its text.
class QueuedMailer : public QObject, public IMailer
{
    Q_OBJECT
public:
    QueuedMailer(MailQueue &queue, IMailer &transport, const IClock &clock, const MailRetry &retry,
                 QObject *parent = nullptr);
    ~QueuedMailer() override;

    void send(const MailMessage &message) override;
    // Starts handing on what the queue holds, and keeps doing so.
    void start();
    // Looks at the queue at the next turn of the event loop, e.g. after the clock moved.
    void wake();
    // True while a mail is being handed on.
    bool busy() const { return FBusy; }

private:
    void sendNext();
    void finished(qint64 id, int attempts, const QString &recipient, const QString &error);
    void scheduleNext();

    MailQueue &FQueue;
    IMailer &FTransport;
    const IClock &FClock;
    MailRetry FRetry;
    QTimer FTimer;
    bool FStarted = false;
    bool FBusy = false;
    std::thread FWorker;
};
