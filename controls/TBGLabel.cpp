/*
 * Adds clicking and an optional link mode to a text label. SetLink switches focus, cursor and
 * accessible role together; a link can then also be opened from the keyboard, through Activate,
 * and shows a focus frame. Mouse clicks are reported with or without link mode.
 */
#include "controls/TBGLabel.h"

#include "controls/TBGAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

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
    // Does nothing for a plain or disabled label, so callers need not check.
    if (FLink && isEnabled())
        Q_EMIT clicked();
}

void TBGLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Letting go outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void TBGLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // A held key opens the link once, not at every repeat. The keypad flag is masked out so that
    // the keypad's Enter counts, while Ctrl+Enter and the like go on to QLabel.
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
    // Drawn here rather than by the style, which shows it only after a Tab press.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel line on the outermost pixels, so it is neither
    // blurred nor cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}
