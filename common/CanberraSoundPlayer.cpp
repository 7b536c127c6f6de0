#include "common/CanberraSoundPlayer.h"

#include <QFile>
#include <canberra.h>

namespace {

constexpr uint32_t SoundId = 1;

// libcanberra loads its drivers through libltdl, whose global state is unguarded: every player
// talks to it one at a time.
std::mutex &CanberraMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

CanberraSoundPlayer::CanberraSoundPlayer() : FWorker([this] { Run(); }) {}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_one();
    FWorker.join();
}

void CanberraSoundPlayer::Play(const QString &absolutePath)
{
    {
        const std::lock_guard lock(FMutex);
        FPending = absolutePath;
    }
    FWake.notify_one();
}

void CanberraSoundPlayer::Run()
{
    ca_context *context = nullptr;
    for (;;) {
        QString path;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStopping || FPending.has_value(); });
            if (FStopping)
                break;
            path = *std::exchange(FPending, std::nullopt);
        }
        const std::lock_guard canberra(CanberraMutex());
        if (!context && ca_context_create(&context) != CA_SUCCESS)
            context = nullptr;
        if (!context)
            continue;
        // Errors mean no sound server or device; playing is best effort and stays silent then.
        ca_context_cancel(context, SoundId);
        ca_context_play(context, SoundId, CA_PROP_MEDIA_FILENAME,
                        QFile::encodeName(path).constData(), nullptr);
    }
    if (context) {
        const std::lock_guard canberra(CanberraMutex());
        ca_context_destroy(context);
    }
}
