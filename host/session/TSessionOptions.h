#pragma once

#include "host/net/TNetState.h"
#include "host/soap/TSoapTransportOptions.h"

#include <QString>
#include <functional>

// What a session controller is built with. The defaults are the product's; tests replace them.
struct TSessionOptions
{
    // The host the detector probes until the application profile names one.
    QString DefaultDetectHost = TNetState::DefaultDetectHost;
    // Bounds of every call to the user service.
    TSoapTransportOptions Transport = {};
    // Source of the session number; empty means a generator seeded from the clock.
    std::function<quint32()> Random;
};
