/*
 * Checks the two ways of turning a picture with a transparent colour into a window shape.
 * RegionByPixels gives the exact set of opaque pixels, while RegionByOutline follows the edge and
 * returns a polygon, or nothing where there is no outline to follow. Small pictures are drawn from
 * text or filled with one colour, and the results are compared as QRegion values.
 */
#include "common/Common.h"
#include "common/Media.h"

#include <QPolygon>
#include <gtest/gtest.h>

namespace {

// qRgb sets alpha to 255, as pixel() does for an RGB32 image, so read pixels can be compared with
// these directly.
const QRgb Key = qRgb(255, 0, 255);
const QRgb Ink = qRgb(10, 20, 30);

// Picture from rows of text: '#' opaque, anything else the transparent colour.
QImage Picture(const QStringList &rows)
{
    // The first row sets the width, so the other rows must be at least as long; an empty list
    // gives a null image.
    const int height = int(rows.size());
    const int width = height ? int(rows.front().size()) : 0;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, rows[y][x] == QLatin1Char('#') ? Ink : Key);
    return image;
}

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QRegion Polygon(const QList<QPoint> &points)
{
    return QRegion(QPolygon(points), Qt::OddEvenFill);
}

bool SameArea(const QRegion &a, const QRegion &b)
{
    // The exclusive or keeps the points that lie in just one of the regions, so nothing left means
    // equal areas.
    return (a ^ b).isEmpty();
}

TEST(RegionByOutline, FullyOpaqueRectangle)
{
    const std::optional<QRegion> region = RegionByOutline(Filled(10, 4, Ink), Key);
    ASSERT_TRUE(region);
    // The traced polygon is not the plain rectangle. The last pixel is 9,3, yet the lower right
    // corner is 10,3, one to the right, and the lower left is 0,4, one below; the upper corners
    // stay on their pixels.
    EXPECT_EQ(*region, Polygon({{9, 0}, {10, 3}, {0, 4}, {0, 0}}));
}

TEST(RegionByOutline, OpaqueBlockInsideATransparentBorder)
{
    const QImage picture = Picture({"......", "..###.", "..###.", "......"});
    const std::optional<QRegion> region = RegionByOutline(picture, Key);
    ASSERT_TRUE(region);
    // The same offsets apply away from the origin: the block spans 2,1 to 4,2, so its lower
    // corners become 5,2 and 2,3.
    EXPECT_EQ(*region, Polygon({{4, 1}, {5, 2}, {2, 3}, {2, 1}}));
}

TEST(RegionByOutline, TransparentColourIgnoresAlpha)
{
    const QImage picture = Filled(10, 4, Ink);
    // The mask clears the alpha byte and leaves red, green and blue as they are.
    EXPECT_EQ(RegionByOutline(picture, Key & 0x00ffffffu), RegionByOutline(picture, Key));
    EXPECT_EQ(RegionByPixels(picture, Key & 0x00ffffffu), RegionByPixels(picture, Key));
}

// Pictures with no outline to follow must still come back.
TEST(RegionByOutline, DegeneratePicturesReturn)
{
    struct Case
    {
        const char *name;
        QImage picture;
        bool hasRegion;
    };
    // No region is expected where the first opaque pixel in reading order has no opaque neighbour
    // beside or below it. That holds for "isolated first pixel" even though a solid block follows
    // further on.
    const Case cases[] = {
        {"null image", QImage(), false},
        {"zero width", QImage(0, 5, QImage::Format_RGB32), false},
        {"all transparent", Filled(5, 5, Key), false},
        {"one opaque pixel", Filled(1, 1, Ink), false},
        {"one transparent pixel", Filled(1, 1, Key), false},
        {"isolated first pixel", Picture({"#...", "..##", "..##"}), false},
        {"single row", Filled(5, 1, Ink), true},
        {"single column", Filled(1, 5, Ink), true},
        {"diagonal", Picture({"#..", ".#.", "..#"}), false},
        {"ring", Picture({"####", "#..#", "####"}), true},
        {"start is a cut point", Picture({".#.", "###", ".#."}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRegion> region = RegionByOutline(c.picture, Key);
        EXPECT_EQ(region.has_value(), c.hasRegion);
        if (region) {
            // Clipping to the picture must change nothing, so the outline may not reach outside
            // it.
            EXPECT_TRUE(SameArea(*region & QRect(QPoint(0, 0), c.picture.size()), *region));
        }
    }
}

// A comb has far more corners than the outline keeps; the exact shape stands in for it.
TEST(RegionByOutline, OutlineWithTooManyCornersGivesTheExactShape)
{
    const int width = 1200;
    QImage comb = Filled(width, 3, Key);
    // Row 0 is solid and each even column hangs down two more pixels, which makes 600 teeth, each
    // adding corners of its own.
    for (int x = 0; x < width; ++x) {
        comb.setPixel(x, 0, Ink);
        if (x % 2 == 0) {
            comb.setPixel(x, 1, Ink);
            comb.setPixel(x, 2, Ink);
        }
    }
    const std::optional<QRegion> region = RegionByOutline(comb, Key);
    ASSERT_TRUE(region);
    EXPECT_TRUE(SameArea(*region, RegionByPixels(comb, Key)));
}

TEST(RegionByPixels, OpaquePictureIsTheFullRectangle)
{
    EXPECT_EQ(RegionByPixels(Filled(10, 4, Ink), Key), QRegion(0, 0, 10, 4));
    EXPECT_TRUE(RegionByPixels(Filled(10, 4, Key), Key).isEmpty());
    // A null picture gives an empty region here, whereas RegionByOutline returns no value at all.
    EXPECT_TRUE(RegionByPixels(QImage(), Key).isEmpty());
}

TEST(RegionByPixels, EveryTransparentPixelIsLeftOut)
{
    // Runs touch both side edges, one row is wholly transparent, and all four corners are opaque,
    // so the bounding rectangle must be the full 8 by 5.
    const QImage picture = Picture({"#.####.#", "##.##.##", "........", "###..###", "#.#..#.#"});
    // The same picture in another pixel format must give the same shape.
    for (const QImage &image : {picture, picture.convertToFormat(QImage::Format_RGB888),
                                picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)}) {
        SCOPED_TRACE(int(image.format()));
        const QRegion region = RegionByPixels(image, Key);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                EXPECT_EQ(region.contains(QPoint(x, y)), picture.pixel(x, y) == Ink)
                    << "pixel " << x << "," << y;
        EXPECT_EQ(region.boundingRect(), QRect(0, 0, 8, 5));
    }
}

} // namespace
