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
    // Each call says it comes through a proxy for the address it reports, and the service
    // believes the loopback proxy: with the published address being the one the service sees,
    // this is what makes --moving change the records.
    bool forwarded = false;

    // Throws QuillonError with a usage message.
    static LoadOptions parse(const QStringList &arguments);
};
