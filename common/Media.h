#pragma once

// The helpers that need the graphics library: sounds and window shapes. Kept apart from Common.h
// so that a program without a display never loads it.

#include "common/ISoundPlayer.h"

#include <QImage>
#include <QRegion>
#include <QString>
#include <memory>
#include <optional>

// Starts playing a wave file and returns at once; does nothing for an empty or missing path.
// A relative path is taken from the current folder.
void PlaySoundFile(const QString &path);
void PlaySoundFile(ISoundPlayer &player, const QString &path);
// Replaces the player that the plain PlaySoundFile uses (a CanberraSoundPlayer made on first use);
// returns the previous one, which may be null.
std::unique_ptr<ISoundPlayer> InstallSoundPlayer(std::unique_ptr<ISoundPlayer> player);

// Window shape from a picture: every pixel of the transparent colour (red, green and blue compared;
// alpha ignored) is left out.
// RegionByOutline follows the outer edge of the first opaque area (fast, approximate); it gives no
// region when the picture is empty or has no outline to follow.
std::optional<QRegion> RegionByOutline(const QImage &bitmap, QRgb transparent);
// RegionByPixels gives the exact shape.
QRegion RegionByPixels(const QImage &bitmap, QRgb transparent);
