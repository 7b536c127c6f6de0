#pragma once

#include "controls/TBGControl.h"

#include <QCheckBox>

// A check box painted over the window picture.
class TBGCheckBox : public TBGControl<QCheckBox>
{
    Q_OBJECT
public:
    explicit TBGCheckBox(QWidget *parent = nullptr);
};
