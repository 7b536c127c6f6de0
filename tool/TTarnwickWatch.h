#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <memory>

class IUserManager;
class ISvcInvoker;
class QDBusServiceWatcher;
class QTimer;
class TToolState;

// Follows Tarnwick's name on the bus for a window's state: when Tarnwick goes away the state
// stops asking it, and when a Tarnwick holds the name again new objects are made on it. Nothing
// here starts Tarnwick.
class TTarnwickWatch : public QObject
{
    Q_OBJECT
public:
    struct TObjects
    {
        std::unique_ptr<ISvcInvoker> SvcInvoker;
        std::unique_ptr<IUserManager> UserManager;
    };
    // Makes the objects on a running Tarnwick; throws QuillonError when it cannot yet.
    using TMakeObjects = std::function<TObjects()>;

    // How soon a Tarnwick that holds its name but could not make the objects is asked again.
    static constexpr int RetryMs = 200;

    TTarnwickWatch(const QDBusConnection &bus, TToolState &state, TMakeObjects makeObjects,
                   QObject *parent = nullptr);
    ~TTarnwickWatch() override;

private:
    void Gone();
    void TryReconnect();

    TToolState &FState;
    TMakeObjects FMakeObjects;
    QDBusServiceWatcher *FWatcher = nullptr;
    QTimer *FRetry = nullptr;
};
