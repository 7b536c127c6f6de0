/*
 * Answers the bus calls made to one automation object by way of Qt's meta-object data.
 * handleMessage turns away clients other than the owner, then sends property calls to the Get, Set
 * and GetAll handlers and method calls to CallMethod. The member runs under a TRoutedCall, so that
 * a failure passing through Invoke is kept in the object; Outcome then fetches it and builds
 * either an error reply or the normal one.
 */
#include "host/automation/TObjectRouter.h"

#include "host/automation/TAutomationObject.h"
#include "host/automation/TarnwickBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaMethod>
#include <QMetaProperty>
#include <array>

// Exported by QtDBus (qdbuscpp2xml uses it) but declared only in a private header.
QString qDBusGenerateMetaObjectXml(QString interface, const QMetaObject *mo,
                                   const QMetaObject *base, int flags);

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

QDBusMessage Error(const QDBusMessage &message, const char *name, const QString &text)
{
    return message.createErrorReply(QString::fromLatin1(name), text);
}

QDBusMessage InvalidArgs(const QDBusMessage &message)
{
    return Error(message, "org.freedesktop.DBus.Error.InvalidArgs",
                 QStringLiteral("Wrong arguments for %1").arg(message.member()));
}

QDBusMessage UnknownInterface(const QDBusMessage &message, const QString &interface)
{
    return Error(message, "org.freedesktop.DBus.Error.UnknownInterface",
                 QStringLiteral("No interface %1 on this object").arg(interface));
}

QDBusMessage UnknownMethod(const QDBusMessage &message, const QString &interface)
{
    return Error(message, "org.freedesktop.DBus.Error.UnknownMethod",
                 QStringLiteral("No method %1 on %2").arg(message.member(), interface));
}

} // namespace

// As a child of the object the router dies with it, so FObject stays valid. The interface name
// comes from the class info of the object's actual type, so one router class serves different
// objects.
TObjectRouter::TObjectRouter(TAutomationObject &object)
    : QDBusVirtualObject(&object), FObject(object),
      FInterface(QString::fromLatin1(
          object.metaObject()
              ->classInfo(object.metaObject()->indexOfClassInfo("D-Bus Interface"))
              .value()))
{}

QString TObjectRouter::introspect(const QString &) const
{
    const QMetaObject *type = FObject.metaObject();
    // Passing the superclass as base leaves inherited members out of the description, in line with
    // what CallMethod and FindProperty accept.
    return qDBusGenerateMetaObjectXml(FInterface, type, type->superClass(),
                                      QDBusConnection::ExportAllSlots |
                                          QDBusConnection::ExportAllProperties);
}

bool TObjectRouter::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // False leaves the message to QtDBus; true says that it was answered here.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Introspection tells nothing about the object's state; QtDBus answers it from introspect().
    if (message.interface() == IntrospectableInterface)
        return false;
    if (message.service() != FObject.Owner()) {
        connection.send(Error(message, TarnwickBus::ErrorAccessDenied,
                              QStringLiteral("The object belongs to another client")));
        return true;
    }
    QDBusMessage reply;
    if (message.interface() == PropertiesInterface) {
        if (message.member() == QLatin1String("Get"))
            reply = GetProperty(message);
        else if (message.member() == QLatin1String("Set"))
            reply = SetProperty(message);
        else if (message.member() == QLatin1String("GetAll"))
            reply = GetAllProperties(message);
        else
            reply = UnknownMethod(message, PropertiesInterface);
    } else if (!message.interface().isEmpty() && message.interface() != FInterface) {
        // A call without an interface is legal in D-Bus and goes on to CallMethod.
        reply = UnknownInterface(message, message.interface());
    } else {
        reply = CallMethod(message);
    }
    connection.send(reply);
    return true;
}

QDBusMessage TObjectRouter::CallMethod(const QDBusMessage &message)
{
    const QMetaObject *type = FObject.metaObject();
    const QVariantList arguments = message.arguments();
    // Starting at methodOffset() skips inherited slots, so deleteLater of QObject cannot be called
    // over the bus.
    for (int index = type->methodOffset(); index < type->methodCount(); ++index) {
        const QMetaMethod method = type->method(index);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public ||
            method.name() != message.member().toLatin1())
            continue;
        // The first slot of that name decides; a later overload is not tried.
        if (method.parameterCount() != arguments.size())
            return InvalidArgs(message);
        // QMetaMethod::invoke takes up to ten arguments, and unused places stay empty. A slot
        // served here must not have more parameters than that.
        std::array<QGenericArgument, 10> passed;
        for (int i = 0; i < arguments.size(); ++i) {
            // No conversion takes place: a slot with an int parameter refuses a D-Bus uint32,
            // which arrives as uint.
            if (arguments[i].metaType() != method.parameterMetaType(i))
                return InvalidArgs(message);
            passed[size_t(i)] =
                QGenericArgument(method.parameterMetaType(i).name(), arguments[i].constData());
        }
        QVariant result;
        QGenericReturnArgument returned;
        if (method.returnMetaType().id() != QMetaType::Void) {
            // Gives the slot storage of its own return type to write into; a void slot leaves
            // result invalid, and the reply then carries no value.
            result = QVariant(method.returnMetaType());
            returned = QGenericReturnArgument(method.typeName(), result.data());
        }
        const TAutomationObject::TRoutedCall call(FObject);
        // A direct call finishes here, while the marker still lives and before Outcome looks for a
        // failure.
        method.invoke(&FObject, Qt::DirectConnection, returned, passed[0], passed[1], passed[2],
                      passed[3], passed[4], passed[5], passed[6], passed[7], passed[8], passed[9]);
        return Outcome(message, result.isValid() ? QVariantList{result} : QVariantList{});
    }
    return UnknownMethod(message, FInterface);
}

// Shared checks of Get and Set: returns the property's index, or -1 with the error already in
// reply. The signature is tested first, so "ss" or "ssv" guarantees an interface and a name in the
// first two arguments.
int TObjectRouter::FindProperty(const QDBusMessage &message, const char *signature,
                                QDBusMessage &reply) const
{
    if (message.signature() != QLatin1String(signature)) {
        reply = InvalidArgs(message);
        return -1;
    }
    const QVariantList arguments = message.arguments();
    const QString interface = arguments.value(0).toString();
    if (!interface.isEmpty() && interface != FInterface) {
        reply = UnknownInterface(message, interface);
        return -1;
    }
    const QMetaObject *type = FObject.metaObject();
    const int index = type->indexOfProperty(arguments.value(1).toString().toLatin1().constData());
    // Catches both the -1 of an unknown name and inherited properties: objectName of QObject has
    // index 0, below the offset of a derived class.
    if (index < type->propertyOffset()) {
        reply = Error(
            message, "org.freedesktop.DBus.Error.UnknownProperty",
            QStringLiteral("No property %1 on %2").arg(arguments.value(1).toString(), FInterface));
        return -1;
    }
    return index;
}

QDBusMessage TObjectRouter::GetProperty(const QDBusMessage &message)
{
    QDBusMessage reply;
    const int index = FindProperty(message, "ss", reply);
    if (index < 0)
        return reply;
    const TAutomationObject::TRoutedCall call(FObject);
    const QVariant value = FObject.metaObject()->property(index).read(&FObject);
    // Get returns a D-Bus variant, so the value is wrapped; GetAll needs no wrapping, as a
    // QVariantMap already travels as a{sv}.
    return Outcome(message, {QVariant::fromValue(QDBusVariant(value))});
}

QDBusMessage TObjectRouter::SetProperty(const QDBusMessage &message)
{
    QDBusMessage reply;
    const int index = FindProperty(message, "ssv", reply);
    if (index < 0)
        return reply;
    const QMetaProperty property = FObject.metaObject()->property(index);
    if (!property.isWritable())
        return Error(message, "org.freedesktop.DBus.Error.PropertyReadOnly",
                     QStringLiteral("The property %1 is read-only").arg(property.name()));
    const QVariant value = message.arguments().value(2).value<QDBusVariant>().variant();
    // Refuses what property.write() would otherwise try to convert.
    if (value.metaType() != property.metaType())
        return InvalidArgs(message);
    const TAutomationObject::TRoutedCall call(FObject);
    property.write(&FObject, value);
    return Outcome(message, {});
}

QDBusMessage TObjectRouter::GetAllProperties(const QDBusMessage &message)
{
    if (message.signature() != QLatin1String("s"))
        return InvalidArgs(message);
    const QString interface = message.arguments().value(0).toString();
    if (!interface.isEmpty() && interface != FInterface)
        return UnknownInterface(message, interface);
    QVariantMap values;
    const QMetaObject *type = FObject.metaObject();
    const TAutomationObject::TRoutedCall call(FObject);
    // One failure kept by Invoke turns the whole reply into an error; if several getters fail, the
    // last message counts, since Invoke overwrites the earlier failure.
    for (int index = type->propertyOffset(); index < type->propertyCount(); ++index) {
        const QMetaProperty property = type->property(index);
        values.insert(QString::fromLatin1(property.name()), property.read(&FObject));
    }
    return Outcome(message, {values});
}

QDBusMessage TObjectRouter::Outcome(const QDBusMessage &message, const QVariantList &results)
{
    QString text;
    // A failed member still yields a default value, so the error is looked for before the results
    // are used; taking it also clears it for the next call.
    if (FObject.TakeRoutedError(text))
        return Error(message, TarnwickBus::ErrorUnexpected, text);
    return message.createReply(results);
}
