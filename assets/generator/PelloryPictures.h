#pragma once

// Pellory's window picture, its picture buttons and its icons.
#include <QImage>
#include <QString>

// `scale` 1 draws the pictures at their size, 2 at twice their size ("Name@2x.png").
QImage PelloryBackground(qreal scale);
// Writes the buttons and the company link into `folder`.
bool SavePelloryButtons(const QString &folder, qreal scale);
// Writes the group, tool and state icons into `folder`.
bool SavePelloryIcons(const QString &folder, qreal scale);
