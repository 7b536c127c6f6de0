#include "TAsyncTimer.h"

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
    void run() override { FOwner->WorkerLoop(); }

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
        connect(&FTimer, &QTimer::timeout, this, &TTicker::Tick);
    }

    void Run() { FLoop.exec(); }
    void Quit() { FLoop.quit(); }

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
            QMetaObject::invokeMethod(
                FTicker, [ticker = FTicker] { ticker->Quit(); }, Qt::QueuedConnection);
    }
    FThread->wait();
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

// Called with FLock held, so the ticker cannot go away meanwhile. Always queued: a handler on the
// worker that changes a setting must not re-arm under the lock it holds.
void TAsyncTimer::PostReArm()
{
    if (FTicker)
        QMetaObject::invokeMethod(
            FTicker, [ticker = FTicker] { ticker->ReArm(); }, Qt::QueuedConnection);
}

void TAsyncTimer::RunHook(const TNotifyEvent &hook)
{
    if (hook)
        hook(this);
}
