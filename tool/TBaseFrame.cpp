/*
 * Gives pages their common frame: a fixed place and size, the background, enabling by whether a
 * user is loaded, message boxes, tab order and dialog keys. The navigator is kept by reference and
 * supplies the shared state, so it must outlive the page. Refresh goes through the virtual
 * SetPageEnabled, so a page that overrides it decides what gets disabled.
 */
#include "tool/TBaseFrame.h"

#include "common/Common.h"
#include "controls/ScaledPicture.h"
#include "controls/TBGBackground.h"
#include "controls/TMessageBox.h"
#include "tool/IPageNavigator.h"
#include "tool/TToolState.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

TBaseFrame::TBaseFrame(IPageNavigator &navigator, QWidget *parent)
    : QFrame(parent), FNavigator(navigator), FSkin(new TBGBackground(this))
{
    setGeometry(PageLeft, PageTop, PageWidth, PageHeight);
    setFrameShape(QFrame::NoFrame);
}

bool TBaseFrame::event(QEvent *event)
{
    // Polished once before it is first shown, when the page's form has set its pictures.
    if (event->type() == QEvent::Polish)
        UseScaledLabelPictures(this, QStringLiteral(":/pellory"));
    return QFrame::event(event);
}

TToolState &TBaseFrame::State() const
{
    return FNavigator.State();
}

const QPixmap *TBaseFrame::GetBackground() const
{
    return FSkin->ContentsPicture();
}

bool TBaseFrame::IsPageEnabled() const
{
    return isEnabled();
}

void TBaseFrame::SetPageEnabled(bool value)
{
    if (isEnabled() != value)
        setEnabled(value);
}

void TBaseFrame::Refresh()
{
    SetPageEnabled(State().HasUserInfo());
}

void TBaseFrame::ClosePage()
{
    hide();
}

int TBaseFrame::ShowResMessage(int textId, int icon, int buttons)
{
    return TMessageBox::Show(window(), QMessageBox::Icon(icon), TMessageBox::ApplicationTitle(),
                             LoadResText(quint16(textId)), QMessageBox::StandardButtons(buttons));
}

QWidget *TBaseFrame::PlaceTabStops(QWidget *after, QWidget *part)
{
    // The stops are collected first because moving one changes the very chain being walked. That
    // chain is circular, so the walk ends when it comes back to part.
    QList<QWidget *> stops;
    QWidget *each = part;
    do {
        const bool inside = each == part || part->isAncestorOf(each);
        // A widget that hands its focus on is not a stop; its proxy is.
        if (inside && (each->focusPolicy() & Qt::TabFocus) && !each->focusProxy())
            stops.append(each);
        each = each->nextInFocusChain();
    } while (each != part);
    // Each stop goes behind the one before it: stops a and b give after, a, b, and b is returned.
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(after, stop);
        after = stop;
    }
    return after;
}

void TBaseFrame::SetDialogButtons(QAbstractButton *defaultButton, QAbstractButton *cancelButton)
{
    FDefaultButton = defaultButton;
    FCancelButton = cancelButton;
}

namespace {
bool Press(QAbstractButton *button)
{
    // False lets the key travel on, so a hidden or disabled button does not swallow it.
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}
} // namespace

void TBaseFrame::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier here. Repeats
    // of a held key are left out below, so one press clicks once.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && !event->isAutoRepeat() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        const bool own = focused && isAncestorOf(focused);
        if (Press(own ? focused : FDefaultButton.data()))
            return event->accept();
    }
    if (plain && key == Qt::Key_Escape && Press(FCancelButton))
        return event->accept();
    QFrame::keyPressEvent(event);
}
