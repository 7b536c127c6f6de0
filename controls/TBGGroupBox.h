#pragma once

#include "TBGControl.h"

#include <QGroupBox>

// A group box painted over the window picture; its children take their picture from it.
class TBGGroupBox : public TBGControl<QGroupBox>
{
    Q_OBJECT
public:
    explicit TBGGroupBox(QWidget *parent = nullptr);
};
