#pragma once

#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>

class QThread;

// A timer whose ticks run on a worker thread of its own, so that a slow tick never blocks the
// thread that owns the timer. OnInit, OnTimer and OnUninit all run on the worker thread.
//
// The worker starts when the owning thread next returns to its event loop (or at Start()), so
// that hooks assigned right after construction are in place before the worker runs OnInit.
// All setters may be called from any thread, OnTimer itself included. A handler that throws ends
// the worker (OnUninit still runs). Never destroy the timer from its own handlers.
class TAsyncTimer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(quint32 Interval READ Interval WRITE SetInterval)

public:
    using TNotifyEvent = std::function<void(TAsyncTimer *Sender)>;

    static constexpr quint32 DefaultInterval = 1000;

    explicit TAsyncTimer(QObject *owner = nullptr);
    // Waits without limit for a running OnTimer and for OnUninit.
    ~TAsyncTimer() override;

    // Starts the worker now if it has not started yet.
    void Start();

    bool Enabled() const;
    void SetEnabled(bool value);
    // Milliseconds; 0 means no ticks.
    quint32 Interval() const;
    void SetInterval(quint32 value);
    // No ticks while unassigned.
    TNotifyEvent OnTimer() const;
    void SetOnTimer(TNotifyEvent handler);
    TNotifyEvent OnInit() const;
    void SetOnInit(TNotifyEvent handler);
    TNotifyEvent OnUninit() const;
    void SetOnUninit(TNotifyEvent handler);

protected:
    // The body of the worker thread.
    virtual int WorkerLoop();

private:
    class TWorker;
    class TTicker;

    void PostReArm();
    void RunHook(const TNotifyEvent &hook);

    mutable QMutex FLock;
    bool FEnabled = true;
    quint32 FInterval = DefaultInterval;
    TNotifyEvent FOnTimer;
    TNotifyEvent FOnInit;
    TNotifyEvent FOnUninit;
    TTicker *FTicker = nullptr; // lives on the worker thread while its loop runs
    bool FStarted = false;
    bool FStopping = false;
    std::atomic<bool> FWorkerEnded = false;
    QThread *FThread = nullptr;
};
