#pragma once

#include "controls/TBGControl.h"

#include <QPlainTextEdit>

// A multi-line edit box whose face is the window picture.
class TBGMemo : public TBGControl<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit TBGMemo(QWidget *parent = nullptr);
};
