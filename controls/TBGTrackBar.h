#pragma once

#include "controls/TBGControl.h"

#include <QSlider>

// A horizontal track bar with ticks below, painted over the window picture.
class TBGTrackBar : public TBGControl<QSlider>
{
    Q_OBJECT
public:
    explicit TBGTrackBar(QWidget *parent = nullptr);
};
