#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box of either program goes through here. A test answers in advance; without a
// display the text goes to the error output instead of a window nobody could close. A busy
// cursor set by the operation that asks is lifted while the box is up and comes back after.
class TMessageBox
{
public:
    struct TShown
    {
        QMessageBox::Icon Icon;
        QString Title;
        QString Text;
        QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;
        // Whether an application cursor (a busy one) was in force while the box was up.
        bool OverrideCursor = false;
    };

    static QMessageBox::StandardButton
    Show(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &text,
         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The application's error box: the message with a final "." and the program's title.
    static void ShowError(const QString &message);
    // "Tarnwick": the executable's name without extension, the first letter capital.
    static QString ApplicationTitle();

    // The next box is not shown; it returns answer at once.
    static void SetNextAnswer(QMessageBox::StandardButton answer);
    // The boxes asked for since the last call, oldest first.
    static QList<TShown> TakeShown();
};
