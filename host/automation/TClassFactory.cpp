/*
 * Serves the factory on the bus and manages the objects that clients create through it.
 * CreateObject checks the caller, builds the object, exports it through a TObjectRouter under its
 * own path and stores it in FObjects; Release, or the owner's departure seen by FWatcher, takes it
 * out again. The owner is the bus name of the calling client, or empty for a call from C++.
 * Register must succeed before clients can find the factory by its well-known name.
 */
#include "host/automation/TClassFactory.h"

#include "common/QuillonError.h"
#include "host/automation/TObjectRouter.h"
#include "host/automation/TSvcInvoker.h"
#include "host/automation/TUserManager.h"
#include "host/automation/TarnwickBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace {
QString BusError(const QDBusConnection &bus)
{
    return bus.lastError().isValid() ? bus.lastError().message() : QString();
}
} // namespace

TClassFactory::TClassFactory(TSessionController &session, const QDBusConnection &bus,
                             bool restricted, QObject *parent)
    : QObject(parent), FSession(session), FBus(bus), FCallerCheck(restricted),
      FWatcher(new QDBusServiceWatcher(this))
{
    FWatcher->setConnection(FBus);
    FWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &TClassFactory::OwnerGone);
}

// Withdraws the name first, then the objects; a path is unregistered before its object is deleted,
// so the bus holds no path to a dead object.
TClassFactory::~TClassFactory()
{
    Unregister();
    for (auto it = FObjects.cbegin(); it != FObjects.cend(); ++it) {
        FBus.unregisterObject(it.key());
        delete it.value();
    }
}

void TClassFactory::Register()
{
    if (!FBus.isConnected())
        throw QuillonError(
            QStringLiteral("Cannot connect to the message bus: %1").arg(BusError(FBus)));
    const QString factoryPath = QString::fromLatin1(TarnwickBus::FactoryPath);
    if (!FBus.registerObject(factoryPath, this, QDBusConnection::ExportAllSlots))
        throw QuillonError(QStringLiteral("Cannot serve %1 on the message bus").arg(factoryPath));
    // The name is taken last, so a client that sees it appear finds the factory already served.
    if (!FBus.registerService(QString::fromLatin1(TarnwickBus::ServiceName))) {
        // Read before the next bus call, which could replace the last error.
        const QString reason = BusError(FBus);
        FBus.unregisterObject(factoryPath);
        throw QuillonError(QStringLiteral("Cannot take the bus name %1: %2")
                               .arg(QString::fromLatin1(TarnwickBus::ServiceName), reason));
    }
    FRegistered = true;
}

void TClassFactory::Unregister()
{
    if (!FRegistered)
        return;
    FBus.unregisterService(QString::fromLatin1(TarnwickBus::ServiceName));
    FBus.unregisterObject(QString::fromLatin1(TarnwickBus::FactoryPath));
    FRegistered = false;
}

QDBusObjectPath TClassFactory::CreateObject(const QString &progId)
{
    // A call from C++ has no message: its owner stays empty, and neither the access check nor the
    // watch applies.
    const QString owner = calledFromDBus() ? message().service() : QString();
    if (calledFromDBus() && !FCallerCheck.Allowed(FBus, owner)) {
        sendErrorReply(QString::fromLatin1(TarnwickBus::ErrorAccessDenied),
                       QStringLiteral("Only root and the members of the group \"%1\" may use "
                                      "this service")
                           .arg(TCallerCheck::DefaultGroup));
        return {};
    }
    TAutomationObject *object = NewObject(progId, owner);
    if (!object) {
        const QString text = QStringLiteral("Class not registered: %1").arg(progId);
        if (!calledFromDBus())
            throw QuillonError(text);
        sendErrorReply(QString::fromLatin1(TarnwickBus::ErrorClassNotRegistered), text);
        return {};
    }
    // The part after the first dot names the class and the counter makes the path unique: with
    // FNextId at 3, a ProgId "Lib.Thing" gives a path ending in /Thing/3. Numbers are not reused,
    // so an old path cannot reach a newer object.
    const QString path = QStringLiteral("%1/%2/%3")
                             .arg(QString::fromLatin1(TarnwickBus::FactoryPath),
                                  progId.section(QLatin1Char('.'), 1), QString::number(FNextId++));
    if (!FBus.registerVirtualObject(path, new TObjectRouter(*object))) {
        // Takes the router along, which is a child of the object.
        delete object;
        const QString text = QStringLiteral("Cannot serve %1 on the message bus").arg(path);
        if (!calledFromDBus())
            throw QuillonError(text);
        sendErrorReply(QString::fromLatin1(TarnwickBus::ErrorUnexpected), text);
        return {};
    }
    // Stored before Watch, which may find the client gone and release its objects at once.
    FObjects.insert(path, object);
    if (!owner.isEmpty())
        Watch(owner);
    return QDBusObjectPath(path);
}

TAutomationObject *TClassFactory::NewObject(const QString &progId, const QString &owner)
{
    if (progId == QLatin1String(TarnwickBus::UserManagerProgId))
        return new TUserManager(FSession, owner);
    if (progId == QLatin1String(TarnwickBus::SvcInvokerProgId))
        return new TSvcInvoker(FServerCount, owner);
    return nullptr;
}

void TClassFactory::Watch(const QString &owner)
{
    if (FWatcher->watchedServices().contains(owner))
        return;
    FWatcher->addWatchedService(owner);
    // A client may leave between its request and the match rule taking effect; then the bus
    // never announces the departure, so ask once.
    QDBusConnectionInterface *daemon = FBus.interface();
    if (daemon && !daemon->isServiceRegistered(owner).value())
        OwnerGone(owner);
}

void TClassFactory::Release(const QDBusObjectPath &objectPath)
{
    const QString path = objectPath.path();
    TAutomationObject *object = FObjects.value(path);
    // An unknown path and another client's object get the same answer, so the reply does not
    // reveal which paths exist.
    const bool foreign = object && calledFromDBus() && object->Owner() != message().service();
    if (!object || foreign) {
        const QString text = QStringLiteral("No object %1 of this client").arg(path);
        if (!calledFromDBus())
            throw QuillonError(text);
        sendErrorReply(QString::fromLatin1(TarnwickBus::ErrorUnknownObject), text);
        return;
    }
    // A copy, because ReleaseObject deletes the object that holds the name.
    const QString owner = object->Owner();
    ReleaseObject(path);
    // For a client with two objects, the first release keeps the watch and the second ends it.
    const bool ownerHoldsMore = std::any_of(FObjects.cbegin(), FObjects.cend(),
                                            [&](const auto *o) { return o->Owner() == owner; });
    if (!ownerHoldsMore && !owner.isEmpty())
        FWatcher->removeWatchedService(owner);
    if (FObjects.isEmpty())
        Q_EMIT lastObjectReleased();
}

void TClassFactory::ReleaseObject(const QString &path)
{
    TAutomationObject *object = FObjects.take(path);
    FBus.unregisterObject(path);
    delete object; // at once: a released invoker must stop counting before the next call
}

void TClassFactory::OwnerGone(const QString &owner)
{
    FWatcher->removeWatchedService(owner);
    // The paths are gathered first, because ReleaseObject removes entries from the hash being
    // walked.
    QStringList paths;
    for (auto it = FObjects.cbegin(); it != FObjects.cend(); ++it)
        if (it.value()->Owner() == owner)
            paths << it.key();
    for (const QString &path : paths)
        ReleaseObject(path);
    // The departure of a client that held nothing here must not trigger the signal.
    if (!paths.isEmpty() && FObjects.isEmpty())
        Q_EMIT lastObjectReleased();
}
