#pragma once

#include "host/app/IServiceStatus.h"

// Status reports to systemd over the socket named by NOTIFY_SOCKET.
class SdNotifyStatus : public IServiceStatus
{
public:
    bool Available() const override;
    void Report(TServiceState state) override;

    // The notification text for a state, as systemd reads it.
    static const char *MessageFor(TServiceState state);
};
