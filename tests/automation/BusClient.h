#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariant>
#include <QVariantList>

// A client of the host with a bus connection of its own (its own unique name). Calls wait
// while processing events, because the host's objects live on the test's own thread.
class BusClient
{
public:
    explicit BusClient(const QString &connectionName);
    ~BusClient();

    QString UniqueName() const { return FBus.baseService(); }

    QDBusMessage CallFactory(const QString &method, const QVariantList &arguments);
    QDBusObjectPath Create(const QString &progId);
    QDBusMessage Release(const QDBusObjectPath &path);

    QDBusMessage Call(const QDBusObjectPath &path, const QString &method,
                      const QVariantList &arguments = {});
    QDBusMessage Get(const QDBusObjectPath &path, const QString &property);
    QDBusMessage Set(const QDBusObjectPath &path, const QString &property, const QVariant &value);

    // The interface of the object's class, from its path.
    static QString InterfaceOf(const QDBusObjectPath &path);

    QDBusMessage Send(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments);

private:
    QString FName;
    QDBusConnection FBus;
};
