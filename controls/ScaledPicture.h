#pragma once

// Every picture of the programs comes in two sizes: "Name.png" and "Name@2x.png", drawn by the
// picture generator from the same drawing at twice the size. These helpers pick the one that fits
// the screen. The twice-size picture carries a device pixel ratio of 2, so Qt draws it at the
// size of the small one: pixel for pixel at ratio 2, scaled down smoothly between 1 and 2.
#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

// The device pixel ratio pictures are chosen for: the highest of the screens (1 without any).
qreal PictureRatio();
// "Name@2x.ext" beside `path` when `ratio` is above 1 and that file exists, otherwise `path`.
QString ScaledPicturePath(const QString &path, qreal ratio);
// The picture of `path` for `ratio` (null when neither file is a picture). Its
// deviceIndependentSize() is the small picture's size whichever file was read.
QPixmap LoadScaledPixmap(const QString &path, qreal ratio = PictureRatio());
// Both sizes in one icon, for places that choose by themselves (the tray).
QIcon LoadScaledIcon(const QString &path);
// Labels under `root` showing one of the small pictures of `folder` (as a form file sets them)
// show its twice-size twin instead when `ratio` is above 1.
void UseScaledLabelPictures(QWidget *root, const QString &folder, qreal ratio = PictureRatio());
