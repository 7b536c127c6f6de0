#include "client/TTarnwickClient.h"

#include "client/TarnwickDBus.h"
#include "common/QuillonError.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {
// A release that finds no host must not hold up the client's exit.
constexpr int ReleaseTimeoutMs = 5000;

QString InterfaceOf(const QString &progId)
{
    if (progId == QLatin1String(TarnwickDBus::SvcInvokerProgId))
        return QString::fromLatin1(TarnwickDBus::SvcInvokerInterface);
    return QString::fromLatin1(TarnwickDBus::UserManagerInterface);
}
} // namespace

TTarnwickClient::TTarnwickClient(const QDBusConnection &bus, const QString &progId,
                                 int createTimeoutMs)
    : FBus(bus), FInterface(InterfaceOf(progId))
{
    if (!FBus.isConnected())
        throw QuillonError(QStringLiteral("Cannot connect to the message bus: %1")
                               .arg(FBus.lastError().message()));
    const QVariant path = Send(QString::fromLatin1(TarnwickDBus::FactoryPath),
                               QString::fromLatin1(TarnwickDBus::FactoryInterface),
                               QString::fromLatin1(TarnwickDBus::ClassFactory::CreateObject),
                               {progId}, createTimeoutMs);
    FPath = path.value<QDBusObjectPath>().path();
}

TTarnwickClient::~TTarnwickClient()
{
    try {
        Send(QString::fromLatin1(TarnwickDBus::FactoryPath),
             QString::fromLatin1(TarnwickDBus::FactoryInterface),
             QString::fromLatin1(TarnwickDBus::ClassFactory::Release),
             {QVariant::fromValue(QDBusObjectPath(FPath))}, ReleaseTimeoutMs);
    } catch (const QuillonError &) {
        // The host notices on its own when this client leaves the bus.
    }
}

QVariant TTarnwickClient::Call(const QString &method, const QVariantList &arguments, int timeoutMs)
{
    return Send(FPath, FInterface, method, arguments, timeoutMs);
}

QVariant TTarnwickClient::Property(const QString &name, int timeoutMs)
{
    const QVariant value = Send(FPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {FInterface, name}, timeoutMs);
    return value.value<QDBusVariant>().variant();
}

void TTarnwickClient::SetProperty(const QString &name, const QVariant &value)
{
    Send(FPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {FInterface, name, QVariant::fromValue(QDBusVariant(value))}, DefaultTimeoutMs);
}

QVariant TTarnwickClient::Send(const QString &path, const QString &interface, const QString &method,
                               const QVariantList &arguments, int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(TarnwickDBus::ServiceName), path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = FBus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw QuillonError(reply.errorMessage().isEmpty() ? reply.errorName()
                                                          : reply.errorMessage());
    return reply.arguments().value(0);
}
