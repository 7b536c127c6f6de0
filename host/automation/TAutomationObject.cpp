/*
 * Keeps the identity of a bus client's object and turns a failure kept by Invoke into text for the
 * router.
 */
#include "host/automation/TAutomationObject.h"

#include "common/QuillonError.h"

TAutomationObject::TAutomationObject(const QString &progId, const QString &owner, QObject *parent)
    : QObject(parent), FProgId(progId), FOwner(owner)
{}

bool TAutomationObject::TakeRoutedError(QString &text)
{
    if (!FRoutedError)
        return false;
    // Emptied before the rethrow, so one failure is reported once and cannot taint the next call's
    // reply.
    const std::exception_ptr error = std::exchange(FRoutedError, nullptr);
    try {
        std::rethrow_exception(error);
    } catch (const QuillonError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unexpected failure");
    }
    return true;
}
