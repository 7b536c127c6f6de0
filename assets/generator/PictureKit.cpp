/*
 * Builds fonts, blank canvases and file names for drawing code, cuts finished pictures to an
 * outline, and writes results to disk. Canvas and ScaledName take the same scale, so a picture's
 * pixel size and its file name agree. Both savers read the target first and write only on a
 * difference; a failed write goes to stderr and comes back as false.
 */
#include "assets/generator/PictureKit.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

QFont UiFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage Canvas(int width, int height, QImage::Format format, qreal scale)
{
    QImage image(qRound(width * scale), qRound(height * scale), format);
    image.setDevicePixelRatio(scale);
    return image;
}

QString ScaledName(const QString &name, qreal scale)
{
    if (scale == 1.0)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QStringLiteral("@%1x").arg(scale) + name.mid(dot);
}

QImage CropToShape(const QImage &image, const QPainterPath &shape)
{
    QImage result = image.convertToFormat(QImage::Format_RGB32);
    const QRgb key = Palette::CropKey.rgb();
    // One step of red away from the key: invisible to the eye, yet not equal to the crop colour.
    const QRgb nearKey = qRgb(0xfe, 0x00, 0xff);
    const qreal scale = result.devicePixelRatio();
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Tests the pixel's centre in the shape's coordinates: at scale 2, column 3 is tested
            // at 3.5 / 2 = 1.75.
            if (!shape.contains(QPointF((x + 0.5) / scale, (y + 0.5) / scale)))
                line[x] = key;
            else if (line[x] == key)
                line[x] = nearKey;
        }
    }
    return result;
}

namespace {

// Semi-transparent pixels may come back from a PNG one step off, depending on the machine's
// raster paths; that is still the same picture.
bool SamePixels(const QImage &existing, const QImage &image)
{
    // The loop below indexes both images by the first one's size, so the sizes must match.
    if (existing.isNull() || existing.size() != image.size())
        return false;
    const QImage a = existing.convertToFormat(QImage::Format_ARGB32);
    const QImage b = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24}) {
                if (std::abs(int((lineA[x] >> shift) & 0xff) - int((lineB[x] >> shift) & 0xff)) > 1)
                    return false;
            }
        }
    }
    return true;
}

} // namespace

bool SavePicture(const QImage &image, const QString &path, const char *format)
{
    // A missing or unreadable file loads as a null image, which never matches, so it gets written.
    if (SamePixels(QImage(path), image))
        return true;
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

bool SaveBytes(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
        return true;
    // An open QFile refuses a second open, so the read handle is closed before writing.
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

QPainterPath QuillPath()
{
    QPainterPath quill;
    quill.moveTo(18, 58);
    quill.cubicTo(26, 30, 44, 12, 62, 8);
    quill.cubicTo(56, 26, 42, 44, 22, 54);
    quill.closeSubpath();
    return quill;
}
