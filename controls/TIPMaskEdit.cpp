/*
 * Edits one number from 0 to 255 as text and reports to its owner by signals. Key presses, drops,
 * middle clicks and the menu's Paste are sorted here: typed digits go on to the line edit, while
 * text arriving whole goes through TakeText, which tries the result on a copy before inserting. A
 * text change then reaches TextChanged, which limits the number and emits Changed. The box never
 * moves the focus itself; NextBox, PreviousBox and Filled leave that to the receiver.
 */
#include "controls/TIPMaskEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpressionValidator>

#include <utility>

namespace {
// One handler shared by all boxes, created at first use.
std::function<void()> &BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Accepts ASCII digits only. The length limit also keeps a later toUInt from overflowing.
bool IsNumber(QStringView text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}
} // namespace

TIPMaskEdit::TIPMaskEdit(QWidget *parent) : TBGEdit(parent)
{
    setFrame(false);
    setMaxLength(3);
    setText(QStringLiteral("0"));
    setAlignment(Qt::AlignCenter);
    // Connected after the first setText, so the initial "0" does not run TextChanged.
    connect(this, &QLineEdit::textChanged, this, &TIPMaskEdit::TextChanged);
    connect(this, &QLineEdit::textEdited, this, &TIPMaskEdit::TextEdited);
    // Whatever way text comes in (an input method too), the box never shows anything but the
    // digits its value is read from.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
}

void TIPMaskEdit::SetBeep(std::function<void()> beep)
{
    BeepHandler() = std::move(beep);
}

std::optional<quint32> TIPMaskEdit::ParseDotted(const QString &text)
{
    const QList<QStringView> parts = QStringView(text).trimmed().split(u'.');
    // "1..2.3" also has four parts; its empty one is refused by IsNumber.
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (int i = 0; i < 4; ++i) {
        if (!IsNumber(parts[i], 3))
            return std::nullopt;
        const uint number = parts[i].toUInt();
        if (number > 255)
            return std::nullopt;
        address |= number << (8 * i);
    }
    return address;
}

bool TIPMaskEdit::TakeText(const QString &text)
{
    if (!isReadOnly()) {
        if (const auto address = ParseDotted(text)) {
            Q_EMIT AddressOffered(*address);
            return true;
        }
        const QString number = text.trimmed();
        // Tried on a copy first: with "12" and the caret at the end, "9" gives "129" and goes in,
        // while "99" gives four digits and is refused.
        QString result = this->text();
        if (hasSelectedText())
            result.replace(selectionStart(), selectedText().size(), number);
        else
            result.insert(cursorPosition(), number);
        if (IsNumber(number, 3) && result.size() <= 3 && result.toUInt() <= 255) {
            insert(number);
            return true;
        }
    }
    Beep();
    return false;
}

QMenu *TIPMaskEdit::CreateContextMenu()
{
    // The menu is made anew at each call, and the caller has to see to its deletion.
    QMenu *menu = createStandardContextMenu();
    // Paste is known by the slot it runs: its name and text vary with the Qt version and the
    // language, and Qt has connected it both by signature and by member.
    for (QAction *action : menu->actions()) {
        // disconnect returns true only when it broke a connection, so it both recognises Paste and
        // detaches the built-in paste from it.
        if (!disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) &&
            !disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
            continue;
        action->setObjectName(QStringLiteral("edit-paste"));
        connect(action, &QAction::triggered, this,
                [this] { TakeText(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
    }
    return menu;
}

void TIPMaskEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = CreateContextMenu();
    // popup returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TIPMaskEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        // Without a selection TakeText inserts at the caret instead of replacing the selected
        // digits.
        deselect();
        TakeText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    TBGEdit::mouseReleaseEvent(event);
}

void TIPMaskEdit::dropEvent(QDropEvent *event)
{
    // Moving digits within the box is the line edit's own business.
    if (event->source() == this || !event->mimeData()->hasText()) {
        TBGEdit::dropEvent(event);
        return;
    }
    if (!isReadOnly()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
    }
    if (TakeText(event->mimeData()->text()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TIPMaskEdit::keyPressEvent(QKeyEvent *event)
{
    // The flag lasts for one key press, whichever key it is. After "192" has filled the box
    // before, a "." typed from habit is swallowed here; a second "." moves on.
    const bool enteredWhenFull = std::exchange(FEnteredWhenFull, false);
    if (MovesOver(event))
        return;
    if (event->matches(QKeySequence::Paste)) {
        TakeText(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        event->accept();
        return;
    }
    const QString text = event->text();
    // Backspace, Tab and shortcuts are not plain characters and keep their usual handling in the
    // base class.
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
    // Refused characters are accepted as events too, so they do not travel on to the parent
    // widget.
    event->accept();
}

void TIPMaskEdit::focusOutEvent(QFocusEvent *event)
{
    FEnteredWhenFull = false;
    TBGEdit::focusOutEvent(event);
    // An empty box is allowed while typing, but not once the focus has left it.
    if (text().isEmpty())
        setText(QStringLiteral("0"));
}

// Arrow keys leave the box at its edges; Up and Down move the caret nowhere inside it.
bool TIPMaskEdit::MovesOver(QKeyEvent *event)
{
    const int key = event->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    // Shift with an arrow stays with the line edit for selecting. The keypad modifier is let
    // through because macOS sets it on ordinary arrow keys.
    if ((!back && !forward) || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (back && cursorPosition() == 0)
        Q_EMIT PreviousBox();
    else if (forward && cursorPosition() == text().size())
        Q_EMIT NextBox();
    else if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // Reached after a signal, and also for Up or Down in mid-number, which are swallowed without
    // effect.
    event->accept();
    return true;
}

void TIPMaskEdit::TextChanged(const QString &text)
{
    // A number above 255 never counts: it becomes 255 at once, and that change reports itself.
    if (text.toInt() > 255) {
        // setText runs this method again with "255", and that inner call emits Changed; returning
        // here keeps it to one report.
        setText(QStringLiteral("255"));
        return;
    }
    Q_EMIT Changed();
}

// Follows textEdited, which setText does not emit, so a value set by the program never asks for
// the focus to move.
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
