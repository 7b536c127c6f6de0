#pragma once

#include "controls/TBGControl.h"

#include <QTabBar>

// A tab strip painted over the window picture.
class TBGTabSet : public TBGControl<QTabBar>
{
    Q_OBJECT
public:
    explicit TBGTabSet(QWidget *parent = nullptr);
};
