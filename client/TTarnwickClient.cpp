/*
 * Holds one object in a remote host over D-Bus: the constructor has the host's factory create it,
 * calls and property access go to its path, and the destructor hands the path back. All of this
 * runs through Send, which blocks for the reply and turns an error reply into a QuillonError
 * worded by ErrorText. While FPath is still empty, Send also fixes FDestination on the process
 * that answered.
 */
#include "client/TTarnwickClient.h"

#include "client/TarnwickDBus.h"
#include "common/QuillonError.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {
// A release that finds no host must not hold up the client's exit.
constexpr int ReleaseTimeoutMs = 5000;

const QString NotRunningText = QStringLiteral("Tarnwick is not running.");

bool IsOneOf(const QString &name, std::initializer_list<QDBusError::ErrorType> types)
{
    for (const QDBusError::ErrorType type : types) {
        if (name == QDBusError::errorString(type))
            return true;
    }
    return false;
}

// What a person reads for a failed call. Tarnwick's own errors carry its message; the bus's
// texts name interfaces and unique names that mean nothing to a person.
QString ErrorText(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    // Unique bus names start with a colon, such as ":1.42", which tells a reply from the host
    // process from an error raised by the bus daemon or the local library.
    const bool fromTarnwick = reply.service().startsWith(u':');
    if (fromTarnwick && !reply.errorMessage().isEmpty() &&
        (name.startsWith(QLatin1String("com.brevant.Tarnwick.")) ||
         IsOneOf(name, {QDBusError::AccessDenied})))
        return reply.errorMessage();
    if (fromTarnwick && IsOneOf(name, {QDBusError::UnknownObject}))
        return QStringLiteral("Tarnwick was restarted and no longer knows this connection.");
    if (fromTarnwick)
        return QStringLiteral("Tarnwick could not carry out the request.");
    if (IsOneOf(name, {QDBusError::NoReply, QDBusError::Timeout, QDBusError::TimedOut}))
        return QStringLiteral("Tarnwick did not answer in time.");
    // Only a refusal by the bus itself gets this far, since one from the host has already returned
    // above.
    if (IsOneOf(name, {QDBusError::AccessDenied}))
        return QStringLiteral("You are not allowed to use Tarnwick.");
    if (IsOneOf(name, {QDBusError::ServiceUnknown, QDBusError::Disconnected,
                       QDBusError::NoServer}) ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return NotRunningText;
    return QStringLiteral("Tarnwick cannot be reached.");
}

// An unknown progId is not refused here: anything but the service invoker's gets the user manager
// interface.
QString InterfaceOf(const QString &progId)
{
    if (progId == QLatin1String(TarnwickDBus::SvcInvokerProgId))
        return QString::fromLatin1(TarnwickDBus::SvcInvokerInterface);
    return QString::fromLatin1(TarnwickDBus::UserManagerInterface);
}
} // namespace

TTarnwickClient::TTarnwickClient(const QDBusConnection &bus, const QString &progId,
                                 int createTimeoutMs, TTarnwickStart start)
    : FBus(bus), FDestination(QString::fromLatin1(TarnwickDBus::ServiceName)),
      FInterface(InterfaceOf(progId))
{
    if (!FBus.isConnected())
        throw QuillonError(QStringLiteral("Cannot connect to the message bus."));
    // If this throws, the destructor does not run, so no release is sent for an object that was
    // never obtained.
    const QVariant path = Send(QString::fromLatin1(TarnwickDBus::FactoryPath),
                               QString::fromLatin1(TarnwickDBus::FactoryInterface),
                               QString::fromLatin1(TarnwickDBus::ClassFactory::CreateObject),
                               {progId}, createTimeoutMs, start == TTarnwickStart::MayStart);
    FPath = path.value<QDBusObjectPath>().path();
}

// The release leaves mayStart false, so letting go of an object cannot start a host. The exception
// must stay inside, since one leaving a destructor ends the program.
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
    // Get returns its result inside a D-Bus variant, so the QDBusVariant has to be opened to reach
    // the plain value.
    const QVariant value = Send(FPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {FInterface, name}, timeoutMs);
    return value.value<QDBusVariant>().variant();
}

void TTarnwickClient::SetProperty(const QString &name, const QVariant &value)
{
    // The QDBusVariant wrapper gives the argument the variant type that Set requires; a bare value
    // would go out under its own type.
    Send(FPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {FInterface, name, QVariant::fromValue(QDBusVariant(value))}, DefaultTimeoutMs);
}

QVariant TTarnwickClient::Send(const QString &path, const QString &interface, const QString &method,
                               const QVariantList &arguments, int timeoutMs, bool mayStart)
{
    QDBusMessage call = QDBusMessage::createMethodCall(FDestination, path, interface, method);
    call.setArguments(arguments);
    call.setAutoStartService(mayStart);
    // QDBus::Block waits without running the event loop, so the calling thread handles no events
    // for up to timeoutMs.
    const QDBusMessage reply = FBus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw QuillonError(ErrorText(reply));
    // The first answer names the Tarnwick that holds this client's object.
    if (FPath.isEmpty() && reply.service().startsWith(u':'))
        FDestination = reply.service();
    // A reply without arguments gives an invalid QVariant here, not an out-of-range access.
    return reply.arguments().value(0);
}
