#pragma once

#include "host/session/UserState.h"

#include <QString>
#include <mutex>

// The session's state as readers see it: the tray's tip timer, the About box and every property
// read of the automation objects. The operations update it when they change the state, so a
// reader never waits behind an operation (a heartbeat whose call to the service stalls holds the
// session lock for as long as the transport allows).
class TPublishedState
{
public:
    struct TValues
    {
        UserState State = usNoUser;
        qint32 CurrentUserId = 0;
        bool ServiceInitialized = false;
        bool Online = false;
        bool HasActiveUser = false;
        QString ActiveDomain;
        QString ServiceError;
        QString AppVersion;
    };

    TValues Values() const;
    // Everything but the network verdict, which the detector publishes as it decides.
    void Publish(const TValues &values);
    void PublishOnline(bool online);

private:
    mutable std::mutex FLock;
    TValues FValues;
};
