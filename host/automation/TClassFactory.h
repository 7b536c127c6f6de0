#pragma once

#include "host/automation/TCallerCheck.h"
#include "host/automation/TServerCount.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>

class QDBusServiceWatcher;
class TAutomationObject;
class TSessionController;

// The class objects of the host on one bus: creates user managers and service invokers for the
// calling client, keeps each object for as long as its owner holds it or stays on the bus, and
// says when the last object is gone (an automation start then ends the process).
class TClassFactory : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brevant.Tarnwick.ClassFactory")
public:
    // restricted: only root and the members of the group "quillon" may create objects
    // (the system bus of the service mode).
    TClassFactory(TSessionController &session, const QDBusConnection &bus, bool restricted,
                  QObject *parent = nullptr);
    ~TClassFactory() override;

    // Serves the class objects and takes the well-known name; fails with QuillonError.
    void Register();

    int ServerCount() const { return FServerCount.Value(); }
    TServerCount &ServerCounter() { return FServerCount; }
    int ObjectCount() const { return int(FObjects.size()); }
    TCallerCheck &CallerCheck() { return FCallerCheck; }

public Q_SLOTS:
    QDBusObjectPath CreateObject(const QString &progId);
    void Release(const QDBusObjectPath &path);

Q_SIGNALS:
    // The last live object was released (by its owner or because the owner left the bus).
    void lastObjectReleased();

private:
    TAutomationObject *NewObject(const QString &progId, const QString &owner);
    void Watch(const QString &owner);
    void ReleaseObject(const QString &path);
    void OwnerGone(const QString &owner);
    void Unregister();

    TSessionController &FSession;
    QDBusConnection FBus;
    TCallerCheck FCallerCheck;
    TServerCount FServerCount;
    QDBusServiceWatcher *FWatcher;
    QHash<QString, TAutomationObject *> FObjects; // by object path
    quint64 FNextId = 1;
    bool FRegistered = false;
};
