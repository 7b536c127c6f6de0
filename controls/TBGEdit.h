#pragma once

#include "controls/TBGControl.h"

#include <QLineEdit>

// An edit box whose face is the window picture; thin border, dark text.
class TBGEdit : public TBGControl<QLineEdit>
{
    Q_OBJECT
public:
    explicit TBGEdit(QWidget *parent = nullptr);
};
