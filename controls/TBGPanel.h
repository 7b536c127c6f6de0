#pragma once

#include "controls/TBGControl.h"

#include <QFrame>

// A panel painted over the window picture; its children, at any depth, take their picture from
// it. With a single-line border the border is 2 pixels wide and the children's picture starts
// inside it.
class TBGPanel : public TBGControl<QFrame>
{
    Q_OBJECT
public:
    explicit TBGPanel(QWidget *parent = nullptr);

    bool SingleLineBorder() const { return frameShape() != QFrame::NoFrame; }
    void SetSingleLineBorder(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
};
