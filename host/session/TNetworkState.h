#pragma once

#include "host/net/TNetState.h"

class TSessionController;

// The session's detector: its online and offline events drive the session controller.
class TNetworkState : public TNetState
{
    Q_OBJECT

public:
    TNetworkState(TSessionController &session, const QString &defaultDetectHost);

protected:
    void StateChanged(bool online) override;

private:
    void NetworkOnline();
    void NetworkOffline();

    TSessionController &FSession;
};
