#include "usersvc/AccessOptions.h"

#include "common/QuillonError.h"
#include "usersvc/ClientAddress.h"
#include "usersvc/DomainName.h"
#include "usersvc/DomainPolicy.h"

#include <QCommandLineParser>

namespace {
const char *const Numbers[] = {"address-attempts",       "new-per-address",  "new-per-hour",
                               "unfinished-per-address", "unfinished-total", "unfinished-lifetime",
                               "records-per-kind",       "user-info-bytes"};

int number(const QCommandLineParser &p, const char *name, int fallback, int minimum)
{
    const QString option = QString::fromLatin1(name);
    if (!p.isSet(option))
        return fallback;
    bool ok = false;
    const int value = p.value(option).toInt(&ok);
    if (!ok || value < minimum)
        throw QuillonError(
            QStringLiteral("--%1: needs a number of at least %2").arg(option).arg(minimum));
    return value;
}

QStringList list(const QCommandLineParser &p, const char *name, const QStringList &fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!p.isSet(option))
        return fallback;
    QStringList names;
    for (const QString &n : p.value(option).split(u',', Qt::SkipEmptyParts))
        names.append(n.trimmed().toLower());
    return names;
}
} // namespace

const char AccessOptions::Usage[] =
    "                       [--trusted-proxy ADDRESS[/PREFIX],...] [--reserved LABEL,...]\n"
    "                       [--web-name NAME,...] [--address-attempts N]\n"
    "                       [--new-per-address N] [--new-per-hour N]\n"
    "                       [--unfinished-per-address N] [--unfinished-total N]\n"
    "                       [--unfinished-lifetime SECS] [--records-per-kind N]\n"
    "                       [--user-info-bytes N]\n";

void AccessOptions::addTo(QCommandLineParser &parser)
{
    for (const char *name : Numbers)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char *name : {"trusted-proxy", "reserved", "web-name"})
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
}

AccessOptions AccessOptions::parse(const QCommandLineParser &p)
{
    AccessOptions o;
    AccessLimits &l = o.limits;
    l.addressFreeAttempts = number(p, "address-attempts", l.addressFreeAttempts, 0);
    l.anonymousPerAddress = number(p, "new-per-address", l.anonymousPerAddress, 0);
    l.anonymousTotal = number(p, "new-per-hour", l.anonymousTotal, 0);
    l.unfinishedPerAddress = number(p, "unfinished-per-address", l.unfinishedPerAddress, 0);
    l.unfinishedTotal = number(p, "unfinished-total", l.unfinishedTotal, 0);
    l.unfinishedLifetimeSecs = number(p, "unfinished-lifetime", l.unfinishedLifetimeSecs, 60);
    l.recordsPerKind = number(p, "records-per-kind", l.recordsPerKind, 0);
    // Room for the document with empty lists.
    l.userInfoBytes = number(p, "user-info-bytes", l.userInfoBytes, 4096);
    if (p.isSet(QStringLiteral("trusted-proxy")) &&
        !ClientAddress::parseProxies(p.value(QStringLiteral("trusted-proxy")), &o.trustedProxies))
        throw QuillonError(QStringLiteral("--trusted-proxy takes addresses or subnets"));
    o.reserved = list(p, "reserved", o.reserved);
    o.webNames = list(p, "web-name", DomainPolicy::defaultWebNames());
    for (const QString &n : o.webNames)
        if (!DomainName::isValid(n))
            throw QuillonError(QStringLiteral("--web-name: invalid name ") + n);
    return o;
}
