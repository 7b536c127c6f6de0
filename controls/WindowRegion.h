#pragma once

#include <QRegion>

class QWidget;

// The window gets back its ordinary rectangular shape.
void ResetWindowRegion(QWidget *window);

// A region found in the pixels of a picture of device pixel ratio `ratio`, in the widget's own
// (device-independent) pixels: every widget pixel that holds one of the region's picture pixels.
// Masks are whole widget pixels, so a twice-size picture's soft edge keeps the pixel it touches.
QRegion RegionInWidgetPixels(const QRegion &pictureRegion, qreal ratio);
