/*
 * Turns an argument list into one filled-in options value, or throws a QuillonError that carries
 * the problem followed by the whole usage text. One parser knows the options of every mode; the
 * positional words then pick the mode, and its branch reads what it needs and returns early. The
 * helpers write straight into the value being built, passing a field's present value as the
 * fallback where a limit may be left out. Serving is the case with no positional word and runs
 * last, after the commands have had their turn.
 */
#include "usersvc/UserSvcOptions.h"

#include "common/QuillonError.h"
#include "usersvc/DomainName.h"
#include "usersvc/OptionValues.h"
#include "usersvc/ZonePublisher.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>

namespace {
// The usage text comes in two halves because usage() puts the access options between them, after
// the serving options and before the commands.
const char UsageHead[] =
    "usage: quillon-usersvc --listen HOST:PORT --db FILE|postgresql:CONNINFO --outbox DIR\n"
    "                       [--smtp URL]\n"
    "                       [--mail-from ADDRESS] [--port-file FILE] [--quiet]\n"
    "                       [--pdns sqlite:FILE | --pdns postgresql:CONNINFO]\n"
    "                       [--pdns-ns NAME,...] [--free-domains NAME,...]\n"
    "                       [--web HOST:PORT] [--web-address IPV4]\n"
    "                       [--free-attempts N] [--first-delay SECS] [--max-delay SECS]\n"
    "                       [--mails-per-hour N] [--mails-per-recipient N]\n"
    "                       [--mail-tries N] [--mail-retry SECS]\n"
    "                       [--header-timeout SECS] [--body-timeout SECS] [--idle-timeout SECS]\n"
    "                       [--max-connections N] [--max-connections-per-address N]\n";
const char UsageTail[] =
    "       quillon-usersvc add-account --db FILE|postgresql:CONNINFO\n"
    "                       --domain D --email E [--name N]\n"
    "                       [--question Q --answer -]   (the answer is read from stdin)\n"
    "       quillon-usersvc approve-domain|revoke-domain --db FILE|postgresql:CONNINFO\n"
    "                       DOMAIN\n"
    "                       [--pdns ... [--pdns-ns ...] [--free-domains ...]]";

// Does not return, so callers can treat the code after a failed check as unreachable and number()
// needs no value after its catch.
[[noreturn]] void usage(const QString &problem)
{
    throw QuillonError(problem + u'\n' + QString::fromLatin1(UsageHead) +
                       QString::fromLatin1(AccessOptions::Usage) + QString::fromLatin1(UsageTail));
}

void parseHostPort(const QString &option, const QString &text, QHostAddress *address,
                   quint16 *portOut)
{
    // The last colon splits, because an IPv6 host has colons of its own: "[::1]:8080" gives
    // "[::1]" and "8080". A result of -1 (no colon) or 0 (nothing before it) is refused.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        usage(option + QStringLiteral(" needs HOST:PORT"));
    QString host = text.left(colon);
    // QHostAddress wants the bare form, so "[::1]" becomes "::1".
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    // Empty text, a sign or letters clear ok. The range is checked before the cast to quint16,
    // which would turn 65536 into 0. Port 0 itself passes.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        usage(option + QStringLiteral(": invalid port"));
    // Only addresses: the service never resolves names it is given.
    *address = host == u"localhost" ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (address->isNull())
        usage(option + QStringLiteral(": HOST must be an IP address or localhost"));
    *portOut = quint16(port);
}

// Adds the usage text to the error OptionNumber throws, so a bad number reads like other command
// line mistakes.
int number(const QCommandLineParser &p, const char *name, int fallback, int minimum)
{
    try {
        return OptionNumber(p, name, fallback, minimum);
    } catch (const QuillonError &error) {
        usage(error.message());
    }
}

// Shared by serving and by the approve and revoke commands, so it must not demand options that
// only serving has.
void parsePublication(const QCommandLineParser &p, UserSvcOptions *o)
{
    o->publish.target = p.value(QStringLiteral("pdns"));
    // Without --pdns the target stays empty and unchecked; an empty value given explicitly is
    // refused.
    if (p.isSet(QStringLiteral("pdns")) && !ZonePublisher::isValidTarget(o->publish.target))
        usage(QStringLiteral("--pdns takes sqlite:FILE or postgresql:CONNINFO"));
    o->publish.freeDomains = OptionNames(p, "free-domains", PublishSettings::defaultFreeDomains());
    for (const QString &n : o->publish.freeDomains)
        if (!DomainName::isValid(n))
            usage(QStringLiteral("--free-domains: invalid name ") + n);
    o->publish.nameServers = OptionNames(p, "pdns-ns", {QStringLiteral("localhost")});
    if (p.isSet(QStringLiteral("web")))
        parseHostPort(QStringLiteral("--web"), p.value(QStringLiteral("web")), &o->webHost,
                      &o->webPort);
    // The address to publish starts as the web listener's own and --web-address replaces it, so
    // --web has to be parsed first.
    QHostAddress web = o->webHost;
    if (p.isSet(QStringLiteral("web-address")))
        web = QHostAddress(p.value(QStringLiteral("web-address")));
    // Only a specific IPv4 address is taken. An IPv6, wildcard or absent --web leaves webAddress
    // as it was without complaint; the same outcome is an error once --web-address was given.
    if (web.protocol() == QAbstractSocket::IPv4Protocol && web != QHostAddress::AnyIPv4)
        o->publish.webAddress = web.toString();
    else if (p.isSet(QStringLiteral("web-address")))
        usage(QStringLiteral("--web-address needs an IPv4 address"));
}

// The last argument of each call is the smallest value accepted: 0 is allowed for the free
// attempts and the two mail caps, but not for delays, timeouts, tries or connection counts.
void parseLimits(const QCommandLineParser &p, UserSvcOptions *o)
{
    ServiceLimits &l = o->limits;
    l.freeAttempts = number(p, "free-attempts", l.freeAttempts, 0);
    l.firstDelaySecs = number(p, "first-delay", l.firstDelaySecs, 1);
    // The lower bound is the first delay just parsed, so the order of these two lines matters:
    // --first-delay 10 with --max-delay 5 is refused.
    l.maxDelaySecs = number(p, "max-delay", l.maxDelaySecs, l.firstDelaySecs);
    l.mailsPerHour = number(p, "mails-per-hour", l.mailsPerHour, 0);
    l.mailsPerRecipient = number(p, "mails-per-recipient", l.mailsPerRecipient, 0);
    MailRetry &r = o->mailRetry;
    r.tries = number(p, "mail-tries", r.tries, 1);
    r.firstDelaySecs = number(p, "mail-retry", r.firstDelaySecs, 1);
    // The ceiling follows a long first delay upwards: with a ceiling of 3600, --mail-retry 7200
    // makes it 7200.
    r.maxDelaySecs = qMax(r.maxDelaySecs, r.firstDelaySecs);
    ConnectionLimits &c = o->connections;
    c.headerTimeoutSecs = number(p, "header-timeout", c.headerTimeoutSecs, 1);
    c.bodyTimeoutSecs = number(p, "body-timeout", c.bodyTimeoutSecs, 1);
    c.idleTimeoutSecs = number(p, "idle-timeout", c.idleTimeoutSecs, 1);
    c.perAddress = number(p, "max-connections-per-address", c.perAddress, 1);
    c.total = number(p, "max-connections", c.total, 1);
    // Kept apart from the number, since a given value equal to the default looks the same as one
    // left out.
    o->connectionsCapGiven = p.isSet(QStringLiteral("max-connections"));
}

// One line is the whole answer, without its line end; at end of input the result is empty.
QString readAnswerFromStdin()
{
    QTextStream in(stdin);
    return in.readLine();
}
} // namespace

UserSvcOptions UserSvcOptions::parse(const QStringList &arguments)
{
    QCommandLineParser p;
    // Makes "-db" mean the same as "--db" instead of a run of one-letter options.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const auto value = [](const char *name) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    };
    // An option has to be listed here, or be added by AccessOptions below, before it can be read;
    // other names make parse() fail.
    p.addOptions({value("listen"),
                  value("db"),
                  value("outbox"),
                  value("smtp"),
                  value("mail-from"),
                  value("port-file"),
                  value("domain"),
                  value("email"),
                  value("name"),
                  value("question"),
                  value("answer"),
                  value("pdns"),
                  value("pdns-ns"),
                  value("free-domains"),
                  value("web"),
                  value("web-address"),
                  value("free-attempts"),
                  value("first-delay"),
                  value("max-delay"),
                  value("mails-per-hour"),
                  value("mails-per-recipient"),
                  value("mail-tries"),
                  value("mail-retry"),
                  value("header-timeout"),
                  value("body-timeout"),
                  value("idle-timeout"),
                  value("max-connections"),
                  value("max-connections-per-address"),
                  QCommandLineOption(QStringLiteral("quiet"))});
    AccessOptions::addTo(p);
    p.addPositionalArgument(QStringLiteral("command"), QString());
    // parse() reports failure to the caller, where process() would print and end the program.
    if (!p.parse(arguments))
        usage(p.errorText());

    UserSvcOptions o;
    o.db = p.value(QStringLiteral("db"));
    // Checked ahead of the mode because all four modes need the database.
    if (o.db.isEmpty())
        usage(QStringLiteral("--db is required"));
    const QStringList positional = p.positionalArguments();
    // The whole list is compared, so "add-account extra" does not match and ends as an unknown
    // command.
    if (positional == QStringList{QStringLiteral("add-account")}) {
        o.mode = Mode::AddAccount;
        o.domain = p.value(QStringLiteral("domain"));
        o.email = p.value(QStringLiteral("email"));
        o.name = p.value(QStringLiteral("name"));
        o.question = p.value(QStringLiteral("question"));
        if (o.domain.isEmpty() || o.email.isEmpty())
            usage(QStringLiteral("add-account needs --domain and --email"));
        if (p.isSet(QStringLiteral("answer"))) {
            // An answer on the command line would be visible to every user of the machine.
            if (p.value(QStringLiteral("answer")) != u"-")
                usage(QStringLiteral("--answer takes \"-\": the answer is read from stdin"));
            o.answer = readAnswerFromStdin();
        }
        // Returning here keeps the serving checks, such as the one for --listen, away from this
        // command.
        return o;
    }
    // value(0) yields an empty string for an empty list, so plain serving passes through the
    // comparison below.
    const QString command = positional.value(0);
    if (command == u"approve-domain" || command == u"revoke-domain") {
        o.mode = command == u"approve-domain" ? Mode::ApproveDomain : Mode::RevokeDomain;
        // The count includes the command word itself.
        if (positional.size() != 2)
            usage(command + QStringLiteral(" takes one DOMAIN"));
        o.domain = positional.at(1);
        parsePublication(p, &o);
        return o;
    }
    if (!positional.isEmpty())
        usage(QStringLiteral("unknown command: ") + positional.join(u' '));
    if (!p.isSet(QStringLiteral("listen")) || !p.isSet(QStringLiteral("outbox")))
        usage(QStringLiteral("--listen and --outbox are required"));
    parseHostPort(QStringLiteral("--listen"), p.value(QStringLiteral("listen")), &o.host, &o.port);
    parsePublication(p, &o);
    parseLimits(p, &o);
    try {
        o.access = AccessOptions::parse(p);
    } catch (const QuillonError &e) {
        usage(e.message());
    }
    // The publisher gets the same record cap as the access limits, so this has to follow the
    // parsing of o.access.
    o.publish.recordsPerKind = o.access.limits.recordsPerKind;
    o.outbox = p.value(QStringLiteral("outbox"));
    o.smtp = p.value(QStringLiteral("smtp"));
    o.mailFrom = p.value(QStringLiteral("mail-from"));
    o.portFile = p.value(QStringLiteral("port-file"));
    o.quiet = p.isSet(QStringLiteral("quiet"));
    return o;
}
