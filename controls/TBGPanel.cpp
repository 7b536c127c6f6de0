/*
 * Draws an optional two-tone border by hand and keeps its on/off state in the frame shape alone.
 */
#include "controls/TBGPanel.h"

#include <QPainter>

TBGPanel::TBGPanel(QWidget *parent) : TBGControl(parent, {})
{
    setFrameStyle(QFrame::NoFrame);
}

void TBGPanel::SetSingleLineBorder(bool on)
{
    if (on == SingleLineBorder())
        return;
    // The frame only reserves the 2 pixels; paintEvent draws them.
    setFrameStyle(on ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    setLineWidth(2);
    BackgroundChanged();
}

void TBGPanel::paintEvent(QPaintEvent *)
{
    if (!SingleLineBorder())
        return;
    QPainter painter(this);
    painter.setPen(QColor(0, 0, 0, 110));
    // The pen adds one pixel to width and height, hence the -1: a panel 100 wide gets lines at
    // columns 0 and 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(QColor(255, 255, 255, 140));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
