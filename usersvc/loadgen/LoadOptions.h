#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A service address on loopback; nothing else is ever loaded.
struct LoadEndpoint
{
    QString host; // an IPv4 literal in 127.0.0.0/8
    quint16 port = 0;

    QString text() const { return host + u':' + QString::number(port); }
    // Throws QuillonError for anything but HOST:PORT with a loopback IPv4 HOST (or localhost).
    static LoadEndpoint parse(const QString &text);
};

struct LoadOptions
{
    // A SQLite file, or postgresql:CONNINFO (passed on to the service as it is).
    QString db;
    qint64 seed = 0;
    QString service;
    // How many service processes --service starts on the one --db.
    int instances = 1;
    // Running services; every client sends its successive calls to them in turn.
    QList<LoadEndpoint> connect;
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
    // Sign in to an existing account whose key comes on stdin (one client only).
    bool keyFromStdin = false;
    // Pause between two heartbeats of a client; 0 calls as fast as the service answers.
    double intervalSeconds = 0;
    // One line per call on stdout.
    bool verbose = false;

    bool onPostgres() const { return db.startsWith(QLatin1String("postgresql:")); }

    // Throws QuillonError with a usage message.
    static LoadOptions parse(const QStringList &arguments);
};
