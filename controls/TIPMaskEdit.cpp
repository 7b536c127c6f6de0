#include "TIPMaskEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <utility>

namespace {
std::function<void()> &BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

TIPMaskEdit::TIPMaskEdit(QWidget *parent) : TBGEdit(parent)
{
    setFrame(false);
    setMaxLength(3);
    setText(QStringLiteral("0"));
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::textChanged, this, &TIPMaskEdit::TextChanged);
    connect(this, &QLineEdit::textEdited, this, &TIPMaskEdit::TextEdited);
}

void TIPMaskEdit::SetBeep(std::function<void()> beep)
{
    BeepHandler() = std::move(beep);
}

void TIPMaskEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enteredWhenFull = std::exchange(FEnteredWhenFull, false);
    if (MovesOver(event))
        return;
    const QString text = event->text();
    const bool plainCharacter =
        text.size() == 1 && text[0].isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plainCharacter) {
        TBGEdit::keyPressEvent(event);
        return;
    }
    const QChar c = text[0];
    if (c >= u'0' && c <= u'9')
        TBGEdit::keyPressEvent(event);
    else if (c == u' ' || (c == u'.' && !enteredWhenFull))
        Q_EMIT NextBox();
    else if (c != u'.')
        Beep();
    event->accept();
}

void TIPMaskEdit::focusOutEvent(QFocusEvent *event)
{
    FEnteredWhenFull = false;
    TBGEdit::focusOutEvent(event);
    if (text().isEmpty())
        setText(QStringLiteral("0"));
}

// Arrow keys leave the box at its edges; Up and Down move the caret nowhere inside it.
bool TIPMaskEdit::MovesOver(QKeyEvent *event)
{
    const int key = event->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    if ((!back && !forward) || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (back && cursorPosition() == 0)
        Q_EMIT PreviousBox();
    else if (forward && cursorPosition() == text().size())
        Q_EMIT NextBox();
    else if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    event->accept();
    return true;
}

void TIPMaskEdit::TextChanged(const QString &text)
{
    // A number above 255 never counts: it becomes 255 at once, and that change reports itself.
    if (text.toInt() > 255) {
        setText(QStringLiteral("255"));
        return;
    }
    Q_EMIT Changed();
}

void TIPMaskEdit::TextEdited()
{
    if (text().size() > 2)
        Q_EMIT Filled();
}

void TIPMaskEdit::Beep()
{
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}
