/*
 * Routes each request for a message box through Show, which lifts busy cursors, records the
 * request and then picks one of three ends: a queued answer, a line on the error output, or a real
 * modal box. Queue and record live in one static object, filled and emptied through SetNextAnswer
 * and TakeShown.
 */
#include "controls/TMessageBox.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <deque>

namespace {
struct TAnswers
{
    std::deque<QMessageBox::StandardButton> Next;
    QList<TMessageBox::TShown> Shown;
};

TAnswers &Answers()
{
    static TAnswers answers;
    return answers;
}

// Takes every application cursor off its stack for its lifetime and puts them back in order.
class TCursorLift
{
public:
    TCursorLift()
    {
        while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
            // The topmost cursor comes off first, so prepending leaves the bottom one at the
            // front, and the destructor can push them back in list order.
            FLifted.prepend(*cursor);
            QGuiApplication::restoreOverrideCursor();
        }
    }
    ~TCursorLift()
    {
        for (const QCursor &cursor : FLifted)
            QGuiApplication::setOverrideCursor(cursor);
    }
    // A copy would push the same cursors back a second time.
    TCursorLift(const TCursorLift &) = delete;
    TCursorLift &operator=(const TCursorLift &) = delete;

private:
    QList<QCursor> FLifted;
};

bool HasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
} // namespace

QMessageBox::StandardButton TMessageBox::Show(QWidget *owner, QMessageBox::Icon icon,
                                              const QString &title, const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    // Has to live until Show returns: its destructor restores the cursors on each of the return
    // paths.
    const TCursorLift lift;
    TAnswers &answers = Answers();
    // Recorded before the answer is chosen, so answered and printed boxes are listed as well.
    answers.Shown.append(
        {icon, title, text, defaultButton, QGuiApplication::overrideCursor() != nullptr});
    if (!answers.Next.empty()) {
        const auto answer = answers.Next.front();
        answers.Next.pop_front();
        return answer;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        // Without a display the answer is Ok, whichever buttons were offered.
        return QMessageBox::Ok;
    }
    QMessageBox box(icon, title, text, buttons, owner);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void TMessageBox::ShowError(const QString &message)
{
    QString text = message;
    if (!text.endsWith(u'.'))
        text += u'.';
    Show(nullptr, QMessageBox::Critical, ApplicationTitle(), text);
}

QString TMessageBox::ApplicationTitle()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        return name;
    // An executable "myTOOL.exe" gives "Mytool".
    return name.left(1).toUpper() + name.mid(1).toLower();
}

void TMessageBox::SetNextAnswer(QMessageBox::StandardButton answer)
{
    Answers().Next.push_back(answer);
}

QList<TMessageBox::TShown> TMessageBox::TakeShown()
{
    return std::exchange(Answers().Shown, {});
}
