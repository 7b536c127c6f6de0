#pragma once

#include "controls/TBGControl.h"

#include <QPushButton>

// A push button drawn flat over the window picture: a thin rounded border, a faint tint while
// the mouse is over it or it is pressed, its caption and icon. No face of its own.
class TBGButton : public TBGControl<QPushButton>
{
    Q_OBJECT
public:
    explicit TBGButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void PaintContents(QPainter &painter) const;
};
