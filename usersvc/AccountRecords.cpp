/*
 * Turns one account and its name settings into the rows to publish for it. build() first settles
 * the zone, either a free parent or the account's own approved domain, then adds the main address,
 * hosts, aliases and mail exchangers in that order, because aliases and exchangers are checked
 * against names taken before them. A name or target that fails validation becomes an empty string
 * and its row is skipped, so one bad entry does not cost the account its other rows.
 */
#include "usersvc/AccountRecords.h"

#include "usersvc/Account.h"
#include "usersvc/DnsSettings.h"
#include "usersvc/DomainName.h"
#include "usersvc/PackedIpv4.h"
#include "usersvc/PublishSettings.h"

#include <QHostAddress>
#include <QPair>
#include <QSet>

namespace {
constexpr int MaxTtl = 0x7fffffff;

// Zero stands for no address; the empty string then makes build() leave out the main row.
QString address(qint32 packed)
{
    return packed == 0 ? QString() : PackedIpv4::toDotted(packed);
}

// The main record's type and address; an empty address publishes none.
QPair<QString, QString> mainAddress(const Account &a, const DnsSettings &dns, const QString &web)
{
    const QString A = QStringLiteral("A");
    if (a.online) {
        switch (dns.onlineType) {
        case 11: {
            // The address the service saw: a client behind a router reports its private one.
            const QHostAddress seen(a.seenAddress);
            if (seen.protocol() == QAbstractSocket::IPv6Protocol)
                return {QStringLiteral("AAAA"), seen.toString()};
            if (seen.protocol() == QAbstractSocket::IPv4Protocol)
                return {A, seen.toString()};
            return {A, a.onlineAddress == u"0.0.0.0" ? QString() : a.onlineAddress};
        }
        case 12:
            return {A, address(dns.onlineFixedIP)};
        case 13:
        case 14:
            return {A, web};
        }
        return {A, QString()};
    }
    switch (dns.offlineType) {
    case 21:
        return {A, address(dns.offlineIP)};
    case 22:
    case 23:
    case 24:
        return {A, web};
    }
    return {A, QString()};
}

// With a domain time of 300, a record's 60 stays 60, while 0 or a negative value gives 300.
int recordTtl(int ttl, int domainTtl)
{
    return ttl > 0 ? qMin(ttl, MaxTtl) : domainTtl;
}

// One trailing dot is dropped, so "Mail.Example.com." becomes "mail.example.com". Unlike
// absoluteName(), this does not append the account's domain.
QString hostName(const QString &text)
{
    QString name = text.toLower();
    if (name.endsWith(u'.'))
        name.chop(1);
    return DomainName::isValid(name) ? name : QString();
}
} // namespace

// The longest match wins: with example.org and eu.example.org both free, box.eu.example.org goes
// to eu.example.org. The dot put before the parent keeps myexample.org from matching example.org.
QString AccountRecords::freeParentOf(const QString &domain, const QStringList &freeDomains)
{
    QString best;
    for (const QString &parent : freeDomains)
        if (domain.endsWith(u'.' + parent, Qt::CaseInsensitive) && parent.size() > best.size())
            best = parent.toLower();
    return best;
}

QString AccountRecords::absoluteName(const QString &name, const QString &domain)
{
    QString n = name.trimmed().toLower();
    if (n.isEmpty() || n == u"@" || n == domain || n == domain + u'.')
        return domain;
    if (n.endsWith(u'.'))
        n.chop(1);
    if (!n.endsWith(u'.' + domain))
        n += u'.' + domain;
    return DomainName::isValid(n) ? n : QString();
}

AccountRecords AccountRecords::build(const Account &account, const DnsSettings &dns,
                                     const PublishSettings &settings, const ForeignName &foreign)
{
    AccountRecords result;
    const QString domain = account.domain.toLower();
    if (!DomainName::isValid(domain) || settings.freeDomains.contains(domain, Qt::CaseInsensitive))
        return result;
    result.zone = freeParentOf(domain, settings.freeDomains);
    result.ownZone = result.zone.isEmpty();
    if (result.ownZone) {
        // An own domain is served only once the operator approved it for this account.
        if (account.approvedDomain.compare(domain, Qt::CaseInsensitive) != 0)
            return AccountRecords();
        result.zone = domain;
    }

    const int domainTtl = dns.ttl > 0 ? qMin(dns.ttl, MaxTtl) : 300;
    const QPair<QString, QString> main = mainAddress(account, dns, settings.webAddress);
    if (!main.second.isEmpty())
        result.records.append({domain, main.first, main.second, domainTtl, 0});

    // A name below the domain that another account owns is that account's business.
    const auto usable = [&](const QString &name) {
        return !name.isEmpty() && (name == domain || !foreign(name));
    };
    // The domain is in the set from the start, even when it has no address row, so no alias can
    // take it.
    QSet<QString> addressNames{domain};
    // A negative limit must become 0, because mid() with a negative length would return the whole
    // list.
    const qsizetype most = qMax(0, settings.recordsPerKind);
    for (const DnsSettings::Host &h : dns.hosts.mid(0, most)) {
        const QString name = absoluteName(h.name, domain);
        if (usable(name) && h.address != 0 && name != domain) {
            result.records.append(
                {name, QStringLiteral("A"), address(h.address), recordTtl(h.ttl, domainTtl), 0});
            addressNames.insert(name);
        }
    }
    // An alias is the only record its name may have, so it never shares one.
    QSet<QString> aliasNames;
    for (const DnsSettings::Alias &c : dns.aliases.mid(0, most)) {
        const QString name = absoluteName(c.name, domain);
        const QString target = hostName(c.target);
        if (usable(name) && !target.isEmpty() && !addressNames.contains(name) &&
            !aliasNames.contains(name)) {
            result.records.append(
                {name, QStringLiteral("CNAME"), target, recordTtl(c.ttl, domainTtl), 0});
            aliasNames.insert(name);
        }
    }
    // An exchanger may share its name with a host row or the domain, but not with an alias. The
    // preference has to fit the 16 bits that an MX record gives it.
    for (const DnsSettings::MailExchanger &m : dns.exchangers.mid(0, most)) {
        const QString name = absoluteName(m.name, domain);
        const QString exchange = hostName(m.exchange);
        if (usable(name) && !exchange.isEmpty() && !aliasNames.contains(name) &&
            m.preference >= 0 && m.preference <= 65535)
            result.records.append(
                {name, QStringLiteral("MX"), exchange, recordTtl(m.ttl, domainTtl), m.preference});
    }
    return result;
}
