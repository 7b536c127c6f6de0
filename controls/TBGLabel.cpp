#include "controls/TBGLabel.h"

#include "controls/TBGAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

TBGLabel::TBGLabel(QWidget *parent) : TBGLabel(QString(), parent) {}

TBGLabel::TBGLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    TBGAccessible::Install();
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TBGLabel::SetLink(bool link)
{
    if (link == FLink)
        return;
    FLink = link;
    setFocusPolicy(link ? Qt::StrongFocus : Qt::NoFocus);
    if (link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    // The role depends on it: an interface made before must not outlive the change.
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    update();
}

void TBGLabel::Activate()
{
    if (FLink && isEnabled())
        Q_EMIT clicked();
}

void TBGLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void TBGLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (FLink && opens && !event->isAutoRepeat() &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TBGLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!FLink || !hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect().intersected(rect().adjusted(0, 0, -1, -1));
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
