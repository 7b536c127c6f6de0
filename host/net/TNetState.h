#pragma once

#include "host/net/IHostResolver.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>

class TInetAttempt;

// Decides whether the machine is online by opening a TCP connection to a known host and port at
// a fixed period. Lives on the thread that creates it, which must run an event loop.
class TNetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Acitve READ Acitve WRITE SetAcitve)
    Q_PROPERTY(QString DetectHost READ DetectHost WRITE SetDetectHost)
    Q_PROPERTY(quint32 DetectPort READ DetectPort WRITE SetDetectPort)
    Q_PROPERTY(quint32 DetectInterval READ DetectInterval WRITE SetDetectInterval)
    Q_PROPERTY(quint32 LocalAddr READ LocalAddr)
    Q_PROPERTY(bool Online READ Online)

public:
    // Any public host that answers on port 80; the application profile overrides it.
    static inline const QString DefaultDetectHost = QStringLiteral("www.example.com");
    static constexpr quint32 DefaultDetectPort = 80;
    static constexpr quint32 DefaultDetectInterval = 10000;
    // How soon a probe follows a change of host, port or period, or Acitve := true.
    static constexpr int RestartDelay = 100;

    // The first probe follows 100 ms after construction. A null resolver means the system one.
    explicit TNetState(QObject *owner = nullptr,
                       const QString &defaultDetectHost = DefaultDetectHost,
                       std::unique_ptr<IHostResolver> resolver = {});
    ~TNetState() override;

    bool Acitve() const;
    void SetAcitve(bool value);
    QString DetectHost() const;
    void SetDetectHost(const QString &value);
    quint32 DetectPort() const;
    void SetDetectPort(quint32 value);
    quint32 DetectInterval() const { return FDetectInterval; }
    void SetDetectInterval(quint32 value);
    // Safe to read from any thread.
    quint32 LocalAddr() const;
    // The current verdict; safe to read from any thread.
    bool Online() const { return FOnline.load(); }

Q_SIGNALS:
    // Only on a change of the verdict.
    void OnOnline(TNetState *Sender);
    void OnOffline(TNetState *Sender);
    // On every verdict, before OnOnline or OnOffline.
    void OnHeartbeat(TNetState *Sender);

protected:
    // The handler of every probe result.
    virtual void StateChanged(bool online);

private:
    void ProbeTick();
    void SetTimerInterval(quint32 msec);
    void RestartTimer() { SetTimerInterval(RestartDelay); }

    QTimer FTimer;
    bool FTimerEnabled = true;
    quint32 FTimerInterval = RestartDelay;
    quint32 FDetectInterval = DefaultDetectInterval;
    std::atomic<bool> FOnline = false;
    TInetAttempt *FAttempt = nullptr;
};
