#pragma once

#include "common/ISoundPlayer.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Plays through libcanberra on a worker thread of its own, so a slow or missing sound server
// never holds up the caller.
class CanberraSoundPlayer : public ISoundPlayer
{
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer &) = delete;
    CanberraSoundPlayer &operator=(const CanberraSoundPlayer &) = delete;

    void Play(const QString &absolutePath) override;

private:
    void Run();

    std::mutex FMutex;
    std::condition_variable FWake;
    std::optional<QString> FPending; // only the newest request matters
    bool FStopping = false;
    std::thread FWorker;
};
