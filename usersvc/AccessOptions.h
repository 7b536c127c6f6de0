#pragma once

#include "usersvc/AccessLimits.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>

class QCommandLineParser;

// The options that bound what strangers may do, and whose forwarded addresses are believed.
struct AccessOptions
{
    AccessLimits limits;
    QList<QPair<QHostAddress, int>> trustedProxies;
    QStringList reserved = AccessLimits::defaultReserved();
    QStringList webNames;

    static const char Usage[];
    static void addTo(QCommandLineParser &parser);
    // Throws QuillonError with the problem; the caller adds the usage text.
    static AccessOptions parse(const QCommandLineParser &parser);
};
