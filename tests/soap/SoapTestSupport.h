#pragma once

#include "host/soap/TSoapTransportOptions.h"

#include <QString>

// Loopback only: a proxy from the environment must not see the tests' calls.
void ClearProxyEnvironment();
// Installs the host's string 528 for the duration of the test program.
void InstallServiceStrings();
// Bounds short enough that a stalled server fails a test in about a second.
TSoapTransportOptions ShortTimeouts();
QString EndpointOf(const QString &hostAndPort);
