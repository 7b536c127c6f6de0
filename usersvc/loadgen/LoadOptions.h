#pragma once

#include <QString>
#include <QStringList>

struct LoadOptions
{
    QString db;
    qint64 seed = 0;
    QString service;
    QString connect; // HOST:PORT of a running service
    int clients = 16;
    int seconds = 10;
    int warmupSeconds = 1;
    // Passed to the service as --pdns; empty publishes nothing.
    QString pdns;
    // Every NotifyOnline reports another address, so each one changes the published record.
    bool moving = false;

    // Throws QuillonError with a usage message.
    static LoadOptions parse(const QStringList &arguments);
};
