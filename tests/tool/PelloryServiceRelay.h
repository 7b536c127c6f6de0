#pragma once

#include "tests/soap/support/LoopbackHttpServer.h"

#include <QString>
#include <atomic>
#include <memory>

// Stands between Tarnwick and the reference user service on loopback and passes every request
// on, except that, once told to, it leaves the heartbeat's NotifyOnline without an answer, as a
// stalled service would. Its end closes the connections it held.
class PelloryServiceRelay
{
public:
    explicit PelloryServiceRelay(QString serviceHost);

    // "127.0.0.1:port", for a profile's service host.
    QString Host() const { return FServer->hostAndPort(); }
    void HoldNotifyOnline(bool hold) { FHold = hold; }
    int Held() const { return FHeld; }

private:
    LoopbackHttpReply Handle(const LoopbackHttpRequest &request);

    QString FServiceHost;
    std::atomic<bool> FHold = false;
    std::atomic<int> FHeld = 0;
    std::unique_ptr<LoopbackHttpServer> FServer;
};
