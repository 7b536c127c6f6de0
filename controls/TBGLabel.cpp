#include "controls/TBGLabel.h"

#include <QMouseEvent>

TBGLabel::TBGLabel(QWidget *parent) : TBGLabel(QString(), parent) {}

TBGLabel::TBGLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TBGLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
