#include "common/Media.h"

#include <QPolygon>
#include <array>

namespace {

// The outline keeps at most this many corners; longer outlines take the exact shape instead.
constexpr int MaxOutlinePoints = 1001;

// Directions: 0 right, 1 down, 2 left, 3 up; a right turn adds one.
constexpr std::array<QPoint, 4> Steps = {QPoint(1, 0), QPoint(0, 1), QPoint(-1, 0), QPoint(0, -1)};

class TPixels
{
public:
    TPixels(const QImage &bitmap, QRgb transparent)
        : FImage(bitmap.convertToFormat(QImage::Format_ARGB32)),
          FKey(qRgb(qRed(transparent), qGreen(transparent), qBlue(transparent)))
    {}

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

    bool Opaque(int x, int y) const
    {
        const QRgb pixel = reinterpret_cast<const QRgb *>(FImage.constScanLine(y))[x];
        return (pixel | 0xff000000u) != FKey;
    }

    bool Solid(QPoint p) const
    {
        return p.x() >= 0 && p.y() >= 0 && p.x() < Width() && p.y() < Height() &&
               Opaque(p.x(), p.y());
    }

private:
    QImage FImage;
    QRgb FKey;
};

std::optional<QPoint> FirstOpaque(const TPixels &pixels)
{
    for (int y = 0; y < pixels.Height(); ++y) {
        for (int x = 0; x < pixels.Width(); ++x) {
            if (pixels.Opaque(x, y))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// Pixel-corner point recorded after a step that ends on position p.
QPoint CornerAfterStep(QPoint p, int direction)
{
    switch (direction) {
    case 1:
        return {p.x() + 1, p.y()};
    case 2:
        return {p.x(), p.y() + 1};
    default:
        return p;
    }
}

enum class TTrace
{
    Closed,
    Isolated,
    TooLong
};

// Left-hand wall follower on 4-neighbours from the first opaque pixel.
TTrace TraceOutline(const TPixels &pixels, QPoint start, QPolygon &points)
{
    points.resize(MaxOutlinePoints);
    QPoint position = start;
    int direction = 3;
    int count = 0;
    bool continuing = true;
    int turnsInPlace = 0;
    // Every (position, direction) state occurs once per lap; more moves means the start is
    // never reached again.
    const qint64 maxMoves = 4 * qint64(pixels.Width()) * pixels.Height() + 4;
    for (qint64 move = 0; move < maxMoves; ++move) {
        const int left = (direction + 3) % 4;
        if (pixels.Solid(position + Steps[left])) {
            direction = left;
            continuing = false;
        } else if (!pixels.Solid(position + Steps[direction])) {
            direction = (direction + 1) % 4;
            continuing = false;
            if (++turnsInPlace == 4)
                return TTrace::Isolated;
            continue;
        }
        turnsInPlace = 0;
        position += Steps[direction];
        if (!continuing || count == 0) {
            if (count == MaxOutlinePoints)
                return TTrace::TooLong;
            ++count;
        }
        points[count - 1] = CornerAfterStep(position, direction);
        continuing = true;
        if (position == start) {
            points.resize(count);
            return TTrace::Closed;
        }
    }
    return TTrace::TooLong;
}

} // namespace

std::optional<QRegion> RegionByOutline(const QImage &bitmap, QRgb transparent)
{
    if (bitmap.width() < 1 || bitmap.height() < 1)
        return std::nullopt;
    const TPixels pixels(bitmap, transparent);
    const std::optional<QPoint> start = FirstOpaque(pixels);
    if (!start)
        return std::nullopt;
    QPolygon points;
    switch (TraceOutline(pixels, *start, points)) {
    case TTrace::Closed:
        return QRegion(points, Qt::OddEvenFill);
    case TTrace::Isolated:
        return std::nullopt;
    case TTrace::TooLong:
        break;
    }
    return RegionByPixels(bitmap, transparent);
}

QRegion RegionByPixels(const QImage &bitmap, QRgb transparent)
{
    const TPixels pixels(bitmap, transparent);
    // Transparent pixels gathered in runs per row: the same shape as taking them out one by one.
    QRegion holes;
    for (int y = 0; y < pixels.Height(); ++y) {
        int x = 0;
        while (x < pixels.Width()) {
            if (pixels.Opaque(x, y)) {
                ++x;
                continue;
            }
            const int runStart = x;
            while (x < pixels.Width() && !pixels.Opaque(x, y))
                ++x;
            holes += QRect(runStart, y, x - runStart, 1);
        }
    }
    return QRegion(0, 0, pixels.Width(), pixels.Height()) - holes;
}
