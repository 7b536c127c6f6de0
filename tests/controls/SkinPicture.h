#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

class QWidget;

// A picture whose neighbouring pixels all differ (a gradient under noise), so a piece copied
// from the wrong place, or moved along with scrolled contents, never matches.
QPixmap NoisePicture(QSize size);

// The window as it is drawn now.
QImage GrabWindow(QWidget *window);

// The rectangle of the grabbed window holds exactly the picture's pixels at the same place.
::testing::AssertionResult ShowsPicture(const QImage &window, const QPixmap &picture,
                                        const QRect &rect);

// Where a rectangle of a control lies in its window.
QRect InWindow(const QWidget *control, const QRect &rect);
