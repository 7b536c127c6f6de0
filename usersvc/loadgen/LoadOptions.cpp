/*
 * Turns the command line into a checked LoadOptions, or throws a QuillonError that says what is
 * wrong. Each option is first read and range-checked by itself, through number, single or
 * LoadEndpoint::parse, and the combinations are checked after that. The later code relies on this:
 * it does not test again that a database is named, that endpoints are loopback addresses or that a
 * key from stdin serves a single client.
 */
#include "usersvc/loadgen/LoadOptions.h"

#include "common/QuillonError.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QRegularExpression>

namespace {
// Thrown as the message when the arguments ask for nothing to be done; other errors go through
// fail, which only points to this text.
const char Usage[] =
    "usage: quillon-usersvc-loadgen [--db FILE|postgresql:CONNINFO [--seed N]]\n"
    "                               [--service PATH [--instances N] | --connect HOST:PORT,...]\n"
    "                               [--clients N] [--seconds S] [--warmup S]\n"
    "                               [--pdns sqlite:FILE|postgresql:CONNINFO] [--moving]\n"
    "                               [--forwarded] [--key -] [--interval S] [--verbose]\n"
    "  --seed N       add accounts to FILE until it holds N (run before --service)\n"
    "  --service P    start the service program P on the database, load it, report its CPU and\n"
    "                 memory, stop it; each client signs in to an account of its own,\n"
    "                 loadN.quillon.example\n"
    "  --instances N  with --service: start N processes on the one database (N > 1 needs\n"
    "                 postgresql:CONNINFO, where the processes share their sessions)\n"
    "  --connect A    load services already listening on A (loopback HOST:PORT; repeat the\n"
    "                 option or separate addresses with commas); each client sends its\n"
    "                 successive calls to them in turn\n"
    "  --pdns T       with --service: the service publishes into T\n"
    "  --moving       every NotifyOnline reports a new address (each one is a DNS change)\n"
    "  --forwarded    each call carries X-Forwarded-For with the reported address; with\n"
    "                 --service, the service trusts 127.0.0.0/8 as proxies\n"
    "  --key -        with --clients 1: sign in to the account whose key is on stdin\n"
    "  --interval S   pause S seconds (decimals allowed) between two heartbeats of a client\n"
    "  --verbose      one line per call";

// Being noreturn, it lets the callers go on below a failed check as if the value were good.
[[noreturn]] void fail(const QString &what)
{
    throw QuillonError(what + QStringLiteral("; run it without arguments for its usage"));
}

// Returns fallback when the option is absent, without checking it against the range. A text that
// is no integer, or one too large for int, leaves ok false and is refused like a value out of
// range.
int number(const QCommandLineParser &p, const char *name, int fallback, int minimum,
           int maximum = 1000000)
{
    const QString option = QString::fromLatin1(name);
    if (!p.isSet(option))
        return fallback;
    // The parser's value() would quietly take the last of several, so a repeated option is refused
    // instead.
    if (p.values(option).size() > 1)
        fail(QStringLiteral("--%1 is given more than once").arg(option));
    bool ok = false;
    const int value = p.value(option).toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        fail(QStringLiteral("--%1: a whole number from %2 to %3 is expected")
                 .arg(option)
                 .arg(minimum)
                 .arg(maximum));
    return value;
}

// An empty result means the option was not given. That holds because an option given with an empty
// value is refused here, and parse relies on it in its isEmpty checks.
QString single(const QCommandLineParser &p, const char *name)
{
    const QStringList values = p.values(QString::fromLatin1(name));
    if (values.size() > 1)
        fail(QStringLiteral("--%1 is given more than once").arg(QLatin1String(name)));
    if (p.isSet(QString::fromLatin1(name)) && values.value(0).isEmpty())
        fail(QStringLiteral("--%1 needs a value").arg(QLatin1String(name)));
    return values.value(0);
}
} // namespace

LoadEndpoint LoadEndpoint::parse(const QString &text)
{
    // The host part takes no colon, so an IPv6 literal does not match. Five digits can still
    // exceed a port, as in 70000, which the range check below catches.
    static const QRegularExpression form(QStringLiteral("^([^:]+):([0-9]{1,5})$"));
    const QRegularExpressionMatch m = form.match(text);
    const uint port = m.hasMatch() ? m.captured(2).toUInt() : 0;
    if (!m.hasMatch() || port == 0 || port > 65535)
        fail(QStringLiteral("--connect: \"%1\" is not HOST:PORT").arg(text));
    QString host = m.captured(1);
    // LoadClient hands the host to inet_pton, which reads numeric addresses and resolves no names.
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    QHostAddress address;
    // The comparison with toString refuses an address written in any but its normal dotted form,
    // so the stored text is one that inet_pton reads as the same address.
    if (!address.setAddress(host) || address.protocol() != QHostAddress::IPv4Protocol ||
        !address.isLoopback() || address.toString() != host)
        fail(QStringLiteral("--connect: \"%1\" is not a loopback IPv4 address").arg(host));
    return LoadEndpoint{host, quint16(port)};
}

LoadOptions LoadOptions::parse(const QStringList &arguments)
{
    QCommandLineParser p;
    // The value name, though never displayed, is what makes the parser expect a value after the
    // option; the three options built without one are plain switches.
    const auto value = [](const char *name) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    };
    p.addOptions({value("db"), value("seed"), value("service"), value("instances"),
                  value("connect"), value("clients"), value("seconds"), value("warmup"),
                  value("pdns"), value("key"), value("interval"),
                  QCommandLineOption(QStringLiteral("moving")),
                  QCommandLineOption(QStringLiteral("forwarded")),
                  QCommandLineOption(QStringLiteral("verbose"))});
    // parse reports an error back to the caller, whereas process would print it and exit,
    // bypassing the handler in main.
    if (!p.parse(arguments))
        fail(p.errorText());
    if (!p.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first()));
    LoadOptions o;
    o.db = single(p, "db");
    o.seed = number(p, "seed", 0, 0, 100000000);
    o.service = single(p, "service");
    o.instances = number(p, "instances", 1, 1, 64);
    // This option may be repeated, so it does not go through single. "A,B" followed by a second
    // option with "C" gives A, B, C in that order, and an empty piece, as after a trailing comma,
    // is refused by LoadEndpoint::parse.
    for (const QString &list : p.values(QStringLiteral("connect")))
        for (const QString &one : list.split(u','))
            o.connect.append(LoadEndpoint::parse(one.trimmed()));
    // Read ahead of the clients because it changes their default from 16 to 1; that its value is
    // "-" is checked further down.
    o.keyFromStdin = p.isSet(QStringLiteral("key"));
    // At the upper limit the last index is 59999, for which LoadClient's own address has 1 + 59999
    // / 250 = 240 as its third byte, still within a byte.
    o.clients = number(p, "clients", o.keyFromStdin ? 1 : 16, 1, 60000);
    o.seconds = number(p, "seconds", 10, 1, 86400 * 365);
    o.warmupSeconds = number(p, "warmup", 1, 0, 3600);
    o.pdns = single(p, "pdns");
    o.moving = p.isSet(QStringLiteral("moving"));
    o.forwarded = p.isSet(QStringLiteral("forwarded"));
    o.verbose = p.isSet(QStringLiteral("verbose"));
    if (o.keyFromStdin && single(p, "key") != QLatin1String("-"))
        fail(QStringLiteral("--key takes only \"-\": the key is read from stdin, never "
                            "taken from the command line"));
    if (p.isSet(QStringLiteral("interval"))) {
        bool ok = false;
        o.intervalSeconds = single(p, "interval").toDouble(&ok);
        if (!ok || !(o.intervalSeconds > 0) || o.intervalSeconds > 3600)
            fail(QStringLiteral("--interval: seconds above 0 and at most 3600 are expected"));
    }

    if (!o.service.isEmpty() && !o.connect.isEmpty())
        fail(QStringLiteral("--service and --connect exclude each other"));
    if ((o.seed > 0 || !o.service.isEmpty()) && o.db.isEmpty())
        fail(QStringLiteral("--seed and --service need --db"));
    // seed opens the database directly through AccountStore, as a file.
    if (o.seed > 0 && o.onPostgres())
        fail(QStringLiteral("--seed fills a SQLite file"));
    if (p.isSet(QStringLiteral("instances")) && o.service.isEmpty())
        fail(QStringLiteral("--instances needs --service"));
    if (o.instances > 1 && !o.onPostgres())
        fail(QStringLiteral("--instances above 1 needs --db postgresql:CONNINFO: processes on "
                            "one SQLite file do not share their sessions"));
    if (!o.pdns.isEmpty() && o.service.isEmpty())
        fail(QStringLiteral("--pdns needs --service"));
    if (o.keyFromStdin && o.clients != 1)
        fail(QStringLiteral("--key - needs --clients 1"));
    // Reached with, say, --db or --clients alone. A seed of 0 counts as no seed.
    if (o.seed == 0 && o.service.isEmpty() && o.connect.isEmpty())
        throw QuillonError(QString::fromLatin1(Usage));
    return o;
}
