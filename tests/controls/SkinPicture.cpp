/*
 * Builds a repeatable noise picture and compares grabbed windows with it pixel by pixel. Both
 * sides are converted to Format_RGB32 before the comparison, so a difference in storage format
 * cannot count as a wrong pixel. Window and picture are read at the same coordinates, so a
 * control's rectangle has to go through InWindow() first.
 */
#include "tests/controls/SkinPicture.h"

#include <QWidget>

QPixmap NoisePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Unsigned arithmetic wraps by definition, so the noise is the same on each run.
            quint32 h = quint32(x) * 73856093u ^ quint32(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            h ^= h >> 15;
            image.setPixel(x, y,
                           qRgb((x * 255) / size.width(), int(h & 0xFF),
                                (y * 255) / size.height() ^ int((h >> 8) & 0x3F)));
        }
    }
    return QPixmap::fromImage(image);
}

QImage GrabWindow(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

::testing::AssertionResult ShowsPicture(const QImage &window, const QPixmap &picture,
                                        const QRect &rect)
{
    const QImage expected = picture.toImage().convertToFormat(QImage::Format_RGB32);
    // One rectangle indexes both images; past the edge of either there is no pixel to read.
    if (!window.rect().contains(rect) || !expected.rect().contains(rect))
        return ::testing::AssertionFailure() << "rectangle outside the window or picture";
    int wrong = 0;
    QPoint first;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (window.pixel(x, y) == expected.pixel(x, y))
                continue;
            // Counts on after the first difference, so the message can tell a stray pixel from a
            // wholly wrong patch.
            if (wrong++ == 0)
                first = QPoint(x, y);
        }
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " of " << rect.width() * rect.height() << " pixels differ, first at "
           << first.x() << "," << first.y() << ": window " << std::hex << window.pixel(first)
           << ", picture " << expected.pixel(first);
}

QRect InWindow(const QWidget *control, const QRect &rect)
{
    return rect.translated(control->mapTo(control->window(), QPoint(0, 0)));
}
