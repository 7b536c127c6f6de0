#pragma once

#include "controls/TBGEdit.h"

#include <QtGlobal>

#include <functional>
#include <optional>

class QMenu;

// One number box of the IP address editor: up to three digits, centred, no border. It cuts a
// number above 255 to 255 and tells the editor where the focus goes next.
class TIPMaskEdit : public TBGEdit
{
    Q_OBJECT
public:
    explicit TIPMaskEdit(QWidget *parent = nullptr);

    // The editor moved the focus here because the box before was full, so a "." typed now
    // only ends the number that is already ended.
    void SetEnteredWhenFull(bool on) { FEnteredWhenFull = on; }

    // The sound of a refused key. Empty gives the system beep back.
    static void SetBeep(std::function<void()> beep);

    // A dotted IPv4 address, surrounding blanks allowed, in the editor's byte order (the first
    // number least significant); nothing for any other text.
    static std::optional<quint32> ParseDotted(const QString &text);

    // Text that arrives in one piece (pasted, dropped, middle-clicked): a dotted address goes to
    // the editor whole, a number that leaves the box at 255 or below goes in where the caret
    // is, anything else beeps and changes nothing. True when the text was taken.
    bool TakeText(const QString &text);

    // The edit menu, its Paste going through TakeText.
    QMenu *CreateContextMenu();

Q_SIGNALS:
    // The text changed and is a valid box value.
    void Changed();
    // The user typed the third character.
    void Filled();
    void NextBox();
    void PreviousBox();
    // A dotted address arrived in this box: all four boxes take it.
    void AddressOffered(quint32 address);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool MovesOver(QKeyEvent *event);
    void TextChanged(const QString &text);
    void TextEdited();
    static void Beep();

    bool FEnteredWhenFull = false;
};
