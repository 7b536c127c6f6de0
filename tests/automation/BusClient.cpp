/*
 * Sends method calls to the host from a separate bus connection and hands back the raw reply, so
 * tests can check errors as well as results. Factory calls, object calls and property access all
 * end in Send, which adds the service name and waits for the answer. The object's interface is
 * worked out from its path, so callers pass only the path that Create returned.
 */
#include "tests/automation/BusClient.h"

#include "host/automation/TarnwickBus.h"

#include <QDBusVariant>
#include <gtest/gtest.h>

namespace {
// Two minutes, well above the bus library's default timeout.
constexpr int CallTimeoutMs = 120000;
}

BusClient::BusClient(const QString &connectionName)
    : FName(connectionName),
      FBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    // A constructor cannot use the ASSERT macros, which return from the function, so a missing bus
    // is reported without stopping here.
    EXPECT_TRUE(FBus.isConnected()) << "no session bus; run the tests under dbus-run-session";
}

BusClient::~BusClient()
{
    // Frees the name for a later client; the connection itself closes once FBus, which still
    // refers to it, is destroyed.
    QDBusConnection::disconnectFromBus(FName);
}

QDBusMessage BusClient::CallFactory(const QString &method, const QVariantList &arguments)
{
    return Send(QString::fromLatin1(TarnwickBus::FactoryPath),
                QString::fromLatin1(TarnwickBus::FactoryInterface), method, arguments);
}

QDBusObjectPath BusClient::Create(const QString &progId)
{
    const QDBusMessage reply = CallFactory(QStringLiteral("CreateObject"), {progId});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // An error reply holds no object path, so the result is then an empty path.
    return reply.arguments().value(0).value<QDBusObjectPath>();
}

QDBusMessage BusClient::Release(const QDBusObjectPath &path)
{
    return CallFactory(QStringLiteral("Release"), {QVariant::fromValue(path)});
}

QDBusMessage BusClient::Call(const QDBusObjectPath &path, const QString &method,
                             const QVariantList &arguments)
{
    return Send(path.path(), InterfaceOf(path), method, arguments);
}

QDBusMessage BusClient::Get(const QDBusObjectPath &path, const QString &property)
{
    return Send(path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), {InterfaceOf(path), property});
}

QDBusMessage BusClient::Set(const QDBusObjectPath &path, const QString &property,
                            const QVariant &value)
{
    // Properties.Set takes a D-Bus variant, so the value is wrapped; sent bare, it would give the
    // call a different signature.
    return Send(path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Set"),
                {InterfaceOf(path), property, QVariant::fromValue(QDBusVariant(value))});
}

QString BusClient::InterfaceOf(const QDBusObjectPath &path)
{
    // Any path without this segment counts as a user manager, the factory's own path included.
    return path.path().contains(QLatin1String("/SvcInvoker/"))
               ? QString::fromLatin1(TarnwickBus::SvcInvokerInterface)
               : QString::fromLatin1(TarnwickBus::UserManagerInterface);
}

QDBusMessage BusClient::Send(const QString &path, const QString &interface, const QString &method,
                             const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(TarnwickBus::ServiceName), path, interface, method);
    call.setArguments(arguments);
    // Events are handled during the wait, so other slots on this thread may run before the call
    // returns.
    return FBus.call(call, QDBus::BlockWithGui, CallTimeoutMs);
}
