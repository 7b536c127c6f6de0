#pragma once

#include <QString>

// Plays a sound file in the background.
class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;

    // Returns at once; a new sound replaces one still playing. Silent when there is no device.
    virtual void Play(const QString &absolutePath) = 0;
};
