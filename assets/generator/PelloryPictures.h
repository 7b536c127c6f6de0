#pragma once

// Pellory's window picture, its picture buttons and its icons.
#include <QImage>
#include <QString>

QImage PelloryBackground();
// Writes the buttons and the company link into `folder`.
bool SavePelloryButtons(const QString &folder);
// Writes the group, tool and state icons into `folder`.
bool SavePelloryIcons(const QString &folder);
