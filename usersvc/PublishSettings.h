#pragma once

#include <QString>
#include <QStringList>

// Where and how the accounts' domains are published.
struct PublishSettings
{
    // "sqlite:FILE" or "postgresql:CONNINFO"; empty publishes nothing.
    QString target;
    // Zones the service serves besides each account's own domain.
    QStringList freeDomains;
    // The name servers written in every zone's NS and SOA rows.
    QStringList nameServers;
    // The address of the service's web side, where redirects and pages are served; empty when
    // there is none, and then those choices publish no address.
    QString webAddress;
    // Time to live of SOA and NS rows, and of negative answers.
    int zoneTtl = 60;
    // Host, alias and mail exchanger records published per account, each kind counted apart;
    // documents stored before the limit existed may hold more.
    int recordsPerKind = 100;

    static QStringList defaultFreeDomains();
};
