#pragma once

#include "controls/TBGControl.h"

#include <QGroupBox>

// A group box drawn over the window picture: a thin rounded frame and its title, no face of its
// own. Its children take their picture from it.
class TBGGroupBox : public TBGControl<QGroupBox>
{
    Q_OBJECT
public:
    explicit TBGGroupBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
