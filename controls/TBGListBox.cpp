#include "controls/TBGListBox.h"

TBGListBox::TBGListBox(QWidget *parent)
    : TBGControl(parent, {QPalette::Base, QPalette::AlternateBase})
{}

void TBGListBox::scrollContentsBy(int dx, int dy)
{
    TBGBackground::ScrollInOneFrame(viewport(), [&] { QListWidget::scrollContentsBy(dx, dy); });
}
