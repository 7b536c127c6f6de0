/*
 * Reads the system's wall clock in whole seconds since the epoch.
 */
#include "usersvc/SystemClock.h"

#include <QDateTime>

qint64 SystemClock::nowSecs() const
{
    return QDateTime::currentSecsSinceEpoch();
}
