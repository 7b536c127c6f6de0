#pragma once

#include "usersvc/ZoneRecord.h"

#include <QList>
#include <QString>
#include <functional>

struct Account;
struct DnsSettings;
struct PublishSettings;

// The rows an account publishes: its main address by its online or offline choice, then its
// host, alias and mail exchanger records, all at or under its own domain.
class AccountRecords
{
public:
    // Tells whether a name belongs to another account (its domain or below it).
    using ForeignName = std::function<bool(const QString &name)>;

    QString zone;
    // The account's domain is a zone of its own rather than a name in a free parent.
    bool ownZone = false;
    QList<ZoneRecord> records;

    // Nothing to publish (no zone) for an account without a valid domain, or whose domain is a
    // free parent itself.
    static AccountRecords build(const Account &account, const DnsSettings &dns,
                                const PublishSettings &settings, const ForeignName &foreign);
    // The free parent that holds the domain, or an empty string.
    static QString freeParentOf(const QString &domain, const QStringList &freeDomains);
    // A record name from the profile made absolute under the domain; empty when unusable.
    static QString absoluteName(const QString &name, const QString &domain);
};
