#pragma once

// What every picture of the generator shares: the palette, the fonts and the writers.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>

namespace Palette {
// Deep blue of the title bands, and the accent drawn from it.
inline const QColor BandDark(0x16, 0x3a, 0x6b);
inline const QColor BandLight(0x2f, 0x74, 0xc0);
inline const QColor Accent(0x25, 0x66, 0xb4);
inline const QColor AccentLight(0x3b, 0x82, 0xd0);
inline const QColor AccentDark(0x1a, 0x4f, 0x8f);
// The calm page, the side column and the bottom band, and the hairlines between them.
inline const QColor Page(0xfb, 0xfc, 0xfe);
inline const QColor Column(0xee, 0xf3, 0xf9);
inline const QColor Hairline(0xd3, 0xde, 0xec);
inline const QColor HoverTint(0xdd, 0xe8, 0xf5);
inline const QColor PressTint(0xc8, 0xd8, 0xee);
inline const QColor Text(0x24, 0x36, 0x4d);
inline const QColor MutedText(0x9a, 0xa6, 0xb5);
inline const QColor Green(0x2e, 0x9e, 0x5b);
inline const QColor Amber(0xe8, 0xa3, 0x17);
inline const QColor Red(0xd0, 0x3b, 0x3b);
inline const QColor Slate(0x7d, 0x8a, 0x9c);
// Corners outside a cropped button's shape: the buttons are cut along this colour.
inline const QColor CropKey(0xff, 0x00, 0xff);
} // namespace Palette

QFont UiFont(int pixelSize, bool bold = false);

// Every picture is drawn twice from the same code: at its size and at twice its size for screens
// with a device pixel ratio above 1. A canvas of `scale` times the size carries the scale as its
// device pixel ratio, so the drawing keeps its coordinates in the picture's own pixels and Qt
// scales strokes and fonts as vectors.
inline constexpr qreal PictureScales[] = {1.0, 2.0};
QImage Canvas(int width, int height, QImage::Format format, qreal scale);
// "Name.png" at 1, "Name@2x.png" at 2.
QString ScaledName(const QString &name, qreal scale);

// A picture that the buttons crop to its outline: inside the shape it keeps its pixels (whose
// soft edges were drawn over `under`), outside it takes the crop colour, which nothing inside
// may use. The shape is in the picture's own pixels, whatever its device pixel ratio.
QImage CropToShape(const QImage &image, const QPainterPath &shape);

// Writes the picture unless the file already holds the same pixels, so that a rerun leaves
// unchanged files byte for byte as they are.
bool SavePicture(const QImage &image, const QString &path, const char *format);
bool SaveBytes(const QByteArray &bytes, const QString &path);

// The quill of the title bands, in a 64 by 64 box.
QPainterPath QuillPath();
