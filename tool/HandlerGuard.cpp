/*
 * Turns exceptions from event handlers into error boxes, and shows the wait cursor for as long as
 * a TWaitCursor lives.
 */
#include "tool/HandlerGuard.h"

#include "common/QuillonError.h"
#include "controls/TMessageBox.h"

#include <QGuiApplication>
#include <exception>

void RunGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const QuillonError &error) {
        TMessageBox::ShowError(error.message());
    } catch (const std::exception &error) {
        // The text of what() is read in the system's local 8-bit encoding.
        TMessageBox::ShowError(QString::fromLocal8Bit(error.what()));
    }
}

TWaitCursor::TWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    // Qt stacks override cursors, so nested guards each take back their own.
    QGuiApplication::restoreOverrideCursor();
}
