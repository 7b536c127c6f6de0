#pragma once

#include "controls/TBGControl.h"

#include <QRadioButton>

// A radio button painted over the window picture.
class TBGRadioButton : public TBGControl<QRadioButton>
{
    Q_OBJECT
public:
    explicit TBGRadioButton(QWidget *parent = nullptr);
};
