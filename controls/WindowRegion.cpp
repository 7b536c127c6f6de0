/*
 * Clears a widget's mask, and scales a picture's region down to widget pixels.
 */
#include "controls/WindowRegion.h"

#include <QWidget>

#include <cmath>

void ResetWindowRegion(QWidget *window)
{
    if (window)
        window->clearMask();
}

QRegion RegionInWidgetPixels(const QRegion &pictureRegion, qreal ratio)
{
    if (ratio == 1.0 || ratio <= 0)
        return pictureRegion;
    QRegion result;
    for (const QRect &rect : pictureRegion) {
        // Near edges round down and far edges up, so partly covered pixels stay in: at ratio 2,
        // columns 3 to 5 give left 1 and right 3.
        const int left = int(std::floor(rect.left() / ratio));
        const int top = int(std::floor(rect.top() / ratio));
        const int right = int(std::ceil((rect.right() + 1) / ratio));
        const int bottom = int(std::ceil((rect.bottom() + 1) / ratio));
        result += QRect(left, top, right - left, bottom - top);
    }
    return result;
}
