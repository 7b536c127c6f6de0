#pragma once

#include <QDBusVirtualObject>

class TAutomationObject;

// Serves one automation object on the bus and lets only its owner reach it. QtDBus answers
// property reads and writes without telling the object who asked, so every message for the
// object's path comes through here: the caller is checked first, then the method is called or
// the property read or written on the object.
class TObjectRouter : public QDBusVirtualObject
{
    Q_OBJECT
public:
    // The router becomes a child of the object and goes with it.
    explicit TObjectRouter(TAutomationObject &object);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusMessage CallMethod(const QDBusMessage &message);
    QDBusMessage GetProperty(const QDBusMessage &message);
    QDBusMessage SetProperty(const QDBusMessage &message);
    QDBusMessage GetAllProperties(const QDBusMessage &message);
    // The object's own property named by a call of that signature, or -1 (the error is in
    // reply).
    int FindProperty(const QDBusMessage &message, const char *signature, QDBusMessage &reply) const;
    // The reply, or the error the object's member raised while it ran.
    QDBusMessage Outcome(const QDBusMessage &message, const QVariantList &results);

    TAutomationObject &FObject;
    QString FInterface;
};
