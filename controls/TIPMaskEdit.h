#pragma once

#include "TBGEdit.h"

#include <functional>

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

Q_SIGNALS:
    // The text changed and is a valid box value.
    void Changed();
    // The user typed the third character.
    void Filled();
    void NextBox();
    void PreviousBox();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool MovesOver(QKeyEvent *event);
    void TextChanged(const QString &text);
    void TextEdited();
    static void Beep();

    bool FEnteredWhenFull = false;
};
