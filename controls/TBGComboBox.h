#pragma once

#include "controls/TBGControl.h"

#include <QComboBox>

// A combo box drawn flat over the window picture, like TBGButton; its drop-down list stays
// opaque.
class TBGComboBox : public TBGControl<QComboBox>
{
    Q_OBJECT
public:
    explicit TBGComboBox(QWidget *parent = nullptr);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
