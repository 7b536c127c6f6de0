/*
 * Turns bus name events into calls on TToolState: a lost name leads to Gone, a new one to
 * TryReconnect. While the objects cannot be made, FRetry repeats TryReconnect every RetryMs until
 * it succeeds or the name is lost again. The state is held by reference and must outlive the
 * watch.
 */
#include "tool/TTarnwickWatch.h"

#include "client/IUserManager.h"
#include "client/TarnwickDBus.h"
#include "common/QuillonError.h"
#include "tool/TToolState.h"

#include <QDBusServiceWatcher>
#include <QTimer>

TTarnwickWatch::TTarnwickWatch(const QDBusConnection &bus, TToolState &state,
                               TMakeObjects makeObjects, QObject *parent)
    : QObject(parent), FState(state), FMakeObjects(std::move(makeObjects))
{
    FWatcher = new QDBusServiceWatcher(QString::fromLatin1(TarnwickDBus::ServiceName), bus,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    FRetry = new QTimer(this);
    FRetry->setInterval(RetryMs);
    connect(FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &TTarnwickWatch::Gone);
    connect(FWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            &TTarnwickWatch::TryReconnect);
    connect(FRetry, &QTimer::timeout, this, &TTarnwickWatch::TryReconnect);
}

TTarnwickWatch::~TTarnwickWatch() = default;

void TTarnwickWatch::Gone()
{
    // Without an owner of the name a pending retry would have nothing to ask.
    FRetry->stop();
    FState.TarnwickGone();
}

void TTarnwickWatch::TryReconnect()
{
    // The name may be taken before the objects can be made: asked again shortly.
    try {
        TObjects objects = FMakeObjects();
        FRetry->stop();
        FState.Reconnect(std::move(objects.SvcInvoker), std::move(objects.UserManager));
    } catch (const QuillonError &) {
        // The timer repeats until stopped; starting it while it runs only begins the interval
        // anew.
        FRetry->start();
    }
}
