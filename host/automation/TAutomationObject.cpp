#include "TAutomationObject.h"

#include "QuillonError.h"
#include "TarnwickBus.h"

#include <QDBusConnection>
#include <QDBusMessage>

TAutomationObject::TAutomationObject(const QString &progId, const QString &owner, QObject *parent)
    : QObject(parent), FProgId(progId), FOwner(owner)
{}

bool TAutomationObject::CallerIsOwner()
{
    if (!calledFromDBus() || message().service() == FOwner)
        return true;
    // The object carries one client's answer and state; another client must not reach them.
    ReplyError(QString::fromLatin1(TarnwickBus::ErrorAccessDenied),
               QStringLiteral("The object belongs to another client"));
    return false;
}

void TAutomationObject::ReplyError(const QString &name, const QString &text)
{
    sendErrorReply(name, text);
}

void TAutomationObject::ReplyUnexpected(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const QuillonError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unexpected failure");
    }
    ReplyError(QString::fromLatin1(TarnwickBus::ErrorUnexpected), text);
}
