/*
 * Plays sound files through one process-wide player, made on first use and replaceable at run
 * time; a mutex guards the shared pointer and stays locked while the plain overload plays.
 */
#include "common/Media.h"

#include "common/CanberraSoundPlayer.h"
#include "common/Common.h"

#include <QFileInfo>
#include <mutex>

namespace {

std::mutex &SoundPlayerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ISoundPlayer> &SoundPlayer()
{
    static std::unique_ptr<ISoundPlayer> player;
    return player;
}

} // namespace

void PlaySoundFile(const QString &path)
{
    // Tested before the lock so that a missing path never causes a player to be made.
    if (!FileAvailable(path))
        return;
    const std::lock_guard lock(SoundPlayerMutex());
    std::unique_ptr<ISoundPlayer> &player = SoundPlayer();
    if (!player)
        player = std::make_unique<CanberraSoundPlayer>();
    PlaySoundFile(*player, path);
}

void PlaySoundFile(ISoundPlayer &player, const QString &path)
{
    if (!FileAvailable(path))
        return;
    player.Play(QFileInfo(path).absoluteFilePath());
}

std::unique_ptr<ISoundPlayer> InstallSoundPlayer(std::unique_ptr<ISoundPlayer> player)
{
    const std::lock_guard lock(SoundPlayerMutex());
    // After the swap the parameter holds the former player, and returning it passes ownership to
    // the caller.
    SoundPlayer().swap(player);
    return player;
}
