#include "controls/TBGListBox.h"

#include <QKeyEvent>

TBGListBox::TBGListBox(QWidget *parent)
    : TBGControl(parent, {QPalette::Base, QPalette::AlternateBase})
{}

void TBGListBox::scrollContentsBy(int dx, int dy)
{
    TBGBackground::ScrollInOneFrame(viewport(), [&] { QListWidget::scrollContentsBy(dx, dy); });
}

void TBGListBox::keyPressEvent(QKeyEvent *event)
{
    QListWidget::keyPressEvent(event);
    // The view activates the item and then lets Enter travel on to the window, where it would
    // also press the default button: picking the item is all it does here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentItem() && state() != EditingState)
        event->accept();
}
