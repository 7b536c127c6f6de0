/*
 * Turns the slider horizontal, as QSlider starts out vertical.
 */
#include "controls/TBGTrackBar.h"

TBGTrackBar::TBGTrackBar(QWidget *parent) : TBGControl(parent, {})
{
    setOrientation(Qt::Horizontal);
    setTickPosition(QSlider::TicksBelow);
}
