#include "host/session/TNetworkState.h"

#include "host/session/TSessionController.h"

TNetworkState::TNetworkState(TSessionController &session, const QString &defaultDetectHost)
    : TNetState(nullptr, defaultDetectHost), FSession(session)
{
    // Bound before the first probe, which the event loop runs 100 ms later at the earliest.
    connect(this, &TNetState::OnOnline, this, &TNetworkState::NetworkOnline);
    connect(this, &TNetState::OnOffline, this, &TNetworkState::NetworkOffline);
}

void TNetworkState::StateChanged(bool online)
{
    // Published before the session acts on it: that may wait for an operation in progress.
    FSession.PublishOnline(online);
    TNetState::StateChanged(online);
}

void TNetworkState::NetworkOnline()
{
    FSession.NetworkOnline();
}

void TNetworkState::NetworkOffline()
{
    FSession.NetworkOffline();
}
