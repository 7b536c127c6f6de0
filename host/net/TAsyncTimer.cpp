#include "host/net/TAsyncTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <climits>
#include <exception>

class TAsyncTimer::TWorker : public QThread
{
public:
    explicit TWorker(TAsyncTimer *owner) : FOwner(owner) {}

protected:
    void run() override
    {
        FOwner->WorkerLoop();
        FOwner->FWorkerEnded.store(true, std::memory_order_release);
    }

private:
    TAsyncTimer *FOwner;
};

// The worker thread's side: its event loop, its timer and the handler armed with it. Only the
// worker thread touches it; other threads reach it through queued calls.
class TAsyncTimer::TTicker : public QObject
{
public:
    explicit TTicker(TAsyncTimer *owner) : FOwner(owner)
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        connect(&FTimer, &QTimer::timeout, this, &TTicker::Tick);
    }

    // Control messages from other threads. Plain posted events rather than queued functors, whose
    // shared slot objects ThreadSanitizer cannot follow through Qt's uninstrumented code.
    static constexpr QEvent::Type QuitEvent = QEvent::Type(QEvent::User + 241);
    static constexpr QEvent::Type ReArmEvent = QEvent::Type(QEvent::User + 242);

    void Run() { FLoop.exec(); }
    void Quit() { FLoop.quit(); }

    bool event(QEvent *event) override
    {
        if (event->type() == QuitEvent) {
            Quit();
            return true;
        }
        if (event->type() == ReArmEvent) {
            ReArm();
            return true;
        }
        return QObject::event(event);
    }

    // The settings are read only here, after the write that asked for it has been stored.
    void ReArm()
    {
        FTimer.stop();
        quint32 interval;
        {
            QMutexLocker lock(&FOwner->FLock);
            FArmed = FOwner->FOnTimer;
            interval = FOwner->FEnabled ? FOwner->FInterval : 0;
        }
        if (interval != 0 && FArmed)
            FTimer.start(int(std::min<quint32>(interval, INT_MAX)));
    }

    void StopTimer() { FTimer.stop(); }

private:
    // A handler that throws ends the worker, as leaving the loop by an exception would; OnUninit
    // still runs.
    void Tick()
    {
        try {
            if (FArmed)
                FArmed(FOwner);
        } catch (const std::exception &error) {
            qWarning("Timer handler failed, its worker ends: %s", error.what());
            Quit();
        } catch (...) {
            qWarning("Timer handler failed, its worker ends");
            Quit();
        }
    }

    TAsyncTimer *FOwner;
    QEventLoop FLoop;
    QTimer FTimer;
    TNotifyEvent FArmed;
};

TAsyncTimer::TAsyncTimer(QObject *owner) : QObject(owner), FThread(new TWorker(this))
{
    // Queued on the owner's thread: whatever the owner assigns before it next returns to its event
    // loop (OnInit above all) is in place when the worker starts.
    QMetaObject::invokeMethod(this, &TAsyncTimer::Start, Qt::QueuedConnection);
}

TAsyncTimer::~TAsyncTimer()
{
    // Even a worker that never got to start runs OnInit and OnUninit once.
    Start();
    {
        QMutexLocker lock(&FLock);
        FStopping = true;
        if (FTicker)
            QCoreApplication::postEvent(FTicker, new QEvent(TTicker::QuitEvent));
    }
    FThread->wait();
    // QThread::wait is invisible to ThreadSanitizer; this makes the end of the worker visible.
    FWorkerEnded.load(std::memory_order_acquire);
    delete FThread;
}

void TAsyncTimer::Start()
{
    QMutexLocker lock(&FLock);
    if (FStarted)
        return;
    FStarted = true;
    FThread->start();
}

bool TAsyncTimer::Enabled() const
{
    QMutexLocker lock(&FLock);
    return FEnabled;
}

void TAsyncTimer::SetEnabled(bool value)
{
    QMutexLocker lock(&FLock);
    if (value == FEnabled)
        return;
    FEnabled = value;
    PostReArm();
}

quint32 TAsyncTimer::Interval() const
{
    QMutexLocker lock(&FLock);
    return FInterval;
}

void TAsyncTimer::SetInterval(quint32 value)
{
    QMutexLocker lock(&FLock);
    if (value == FInterval)
        return;
    FInterval = value;
    PostReArm();
}

TAsyncTimer::TNotifyEvent TAsyncTimer::OnTimer() const
{
    QMutexLocker lock(&FLock);
    return FOnTimer;
}

void TAsyncTimer::SetOnTimer(TNotifyEvent handler)
{
    QMutexLocker lock(&FLock);
    FOnTimer = std::move(handler);
    PostReArm();
}

TAsyncTimer::TNotifyEvent TAsyncTimer::OnInit() const
{
    QMutexLocker lock(&FLock);
    return FOnInit;
}

void TAsyncTimer::SetOnInit(TNotifyEvent handler)
{
    QMutexLocker lock(&FLock);
    FOnInit = std::move(handler);
}

TAsyncTimer::TNotifyEvent TAsyncTimer::OnUninit() const
{
    QMutexLocker lock(&FLock);
    return FOnUninit;
}

void TAsyncTimer::SetOnUninit(TNotifyEvent handler)
{
    QMutexLocker lock(&FLock);
    FOnUninit = std::move(handler);
}

int TAsyncTimer::WorkerLoop()
{
    RunHook(OnInit());
    {
        TTicker ticker(this);
        bool run = false;
        {
            QMutexLocker lock(&FLock);
            run = !FStopping;
            if (run)
                FTicker = &ticker;
        }
        if (run) {
            // Settings written before the ticker existed posted nothing; apply them now.
            ticker.ReArm();
            ticker.Run();
            QMutexLocker lock(&FLock);
            FTicker = nullptr;
        }
        ticker.StopTimer();
    }
    RunHook(OnUninit());
    return 0;
}

// Called with FLock held, so the ticker cannot go away meanwhile. Always posted: a handler on the
// worker that changes a setting must not re-arm under the lock it holds.
void TAsyncTimer::PostReArm()
{
    if (FTicker)
        QCoreApplication::postEvent(FTicker, new QEvent(TTicker::ReArmEvent));
}

void TAsyncTimer::RunHook(const TNotifyEvent &hook)
{
    if (hook)
        hook(this);
}
