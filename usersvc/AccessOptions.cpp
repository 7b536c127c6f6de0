/*
 * Registers the access options with a command-line parser and turns their values into an
 * AccessOptions. addTo has to run before the parser processes the arguments, and parse after that.
 * parse starts from the defaults in AccessLimits and overwrites them field by field; a bad proxy
 * list or web name ends it with a QuillonError, so no half-filled result gets out.
 */
#include "usersvc/AccessOptions.h"

#include "common/QuillonError.h"
#include "usersvc/ClientAddress.h"
#include "usersvc/DomainName.h"
#include "usersvc/DomainPolicy.h"
#include "usersvc/OptionValues.h"

#include <QCommandLineParser>

namespace {
// Each name appears again in parse and in Usage, and the spellings have to agree.
const char *const Numbers[] = {"address-attempts",       "new-per-address",  "new-per-hour",
                               "unfinished-per-address", "unfinished-total", "unfinished-lifetime",
                               "records-per-kind",       "user-info-bytes"};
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
    // The value name makes the option expect a value; without one it would be a plain switch.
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
    // A reference into o, so the numbers read below land in the result.
    AccessLimits &l = o.limits;
    l.addressFreeAttempts = OptionNumber(p, "address-attempts", l.addressFreeAttempts, 0);
    l.anonymousPerAddress = OptionNumber(p, "new-per-address", l.anonymousPerAddress, 0);
    l.anonymousTotal = OptionNumber(p, "new-per-hour", l.anonymousTotal, 0);
    l.unfinishedPerAddress = OptionNumber(p, "unfinished-per-address", l.unfinishedPerAddress, 0);
    l.unfinishedTotal = OptionNumber(p, "unfinished-total", l.unfinishedTotal, 0);
    l.unfinishedLifetimeSecs = OptionNumber(p, "unfinished-lifetime", l.unfinishedLifetimeSecs, 60);
    l.recordsPerKind = OptionNumber(p, "records-per-kind", l.recordsPerKind, 0);
    // Room for the document with empty lists.
    l.userInfoBytes = OptionNumber(p, "user-info-bytes", l.userInfoBytes, 4096);
    // Left out, the option keeps trustedProxies empty. Given twice, only the last value counts, so
    // several addresses belong in one comma-separated list.
    if (p.isSet(QStringLiteral("trusted-proxy")) &&
        !ClientAddress::parseProxies(p.value(QStringLiteral("trusted-proxy")), &o.trustedProxies))
        throw QuillonError(QStringLiteral("--trusted-proxy takes addresses or subnets"));
    o.reserved = OptionNames(p, "reserved", o.reserved);
    // Unlike reserved, webNames has no default in the struct and gets it here; the loop below
    // checks the defaults too.
    o.webNames = OptionNames(p, "web-name", DomainPolicy::defaultWebNames());
    for (const QString &n : o.webNames)
        if (!DomainName::isValid(n))
            throw QuillonError(QStringLiteral("--web-name: invalid name ") + n);
    return o;
}
