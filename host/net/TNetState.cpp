#include "host/net/TNetState.h"

#include "host/net/TInetAttempt.h"

#include <algorithm>
#include <climits>

TNetState::TNetState(QObject *owner, const QString &defaultDetectHost,
                     std::unique_ptr<IHostResolver> resolver)
    : QObject(owner), FAttempt(new TInetAttempt(this, std::move(resolver)))
{
    // A coarse timer may fire early; a probe must never come sooner than asked.
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(RestartDelay);
    connect(&FTimer, &QTimer::timeout, this, &TNetState::ProbeTick);
    FTimer.start();
    // Virtual dispatch at the time of each result, so a subclass's override is the one called.
    FAttempt->OnResult = [this](bool online) { StateChanged(online); };
    FAttempt->SetHost(defaultDetectHost);
    FAttempt->SetPort(DefaultDetectPort);
}

TNetState::~TNetState()
{
    FTimer.stop();
    FAttempt->OnResult = nullptr;
    delete FAttempt;
}

bool TNetState::Acitve() const
{
    return FTimerEnabled;
}

void TNetState::SetAcitve(bool value)
{
    if (value)
        RestartTimer();
    FTimerEnabled = value;
    if (!value)
        FOnline = false;
    SetTimerInterval(FTimerInterval);
}

QString TNetState::DetectHost() const
{
    return FAttempt->Host();
}

void TNetState::SetDetectHost(const QString &value)
{
    FAttempt->SetHost(value);
    RestartTimer();
}

quint32 TNetState::DetectPort() const
{
    return FAttempt->Port();
}

void TNetState::SetDetectPort(quint32 value)
{
    FAttempt->SetPort(value);
    RestartTimer();
}

void TNetState::SetDetectInterval(quint32 value)
{
    if (value == FDetectInterval)
        return;
    FDetectInterval = value;
    RestartTimer();
}

quint32 TNetState::LocalAddr() const
{
    return FAttempt->LocalAddr();
}

void TNetState::StateChanged(bool online)
{
    Q_EMIT OnHeartbeat(this);
    if (online == FOnline)
        return;
    FOnline = online;
    if (online)
        Q_EMIT OnOnline(this);
    else
        Q_EMIT OnOffline(this);
}

void TNetState::ProbeTick()
{
    FAttempt->StartProbe();
    SetTimerInterval(FDetectInterval);
}

// A new interval starts the count anew; the same interval leaves a running count alone. A period
// of 0 stops the probes instead of probing on every pass of the event loop.
void TNetState::SetTimerInterval(quint32 msec)
{
    const bool changed = msec != FTimerInterval;
    FTimerInterval = msec;
    const bool run = FTimerEnabled && msec != 0;
    if (!run) {
        FTimer.stop();
        return;
    }
    if (changed || !FTimer.isActive())
        FTimer.start(int(std::min<quint32>(msec, INT_MAX)));
}
