#pragma once

#include "controls/TBGControl.h"

#include <QListWidget>

// A list box whose face is the window picture. The selection keeps its opaque highlight so it
// stays readable; scrolling shows the list once, already scrolled. Enter on the current item
// activates it (itemActivated) and goes no further.
class TBGListBox : public TBGControl<QListWidget>
{
    Q_OBJECT
public:
    explicit TBGListBox(QWidget *parent = nullptr);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
};
