#include "usersvc/loadgen/LoadOptions.h"

#include "common/QuillonError.h"

#include <QCommandLineParser>

namespace {
const char Usage[] =
    "usage: quillon-usersvc-loadgen [--db FILE [--seed N]] [--service PATH | --connect HOST:PORT]\n"
    "                               [--clients N] [--seconds S] [--warmup S]\n"
    "                               [--pdns sqlite:FILE|postgresql:CONNINFO] [--moving]\n"
    "                               [--forwarded]\n"
    "  --seed N      add accounts to FILE until it holds N (run before --service)\n"
    "  --service P   start the service program P on FILE, load it, report its memory, stop it;\n"
    "                each client signs in to an account of its own, loadN.quillon.example\n"
    "  --connect A   load a service that is already listening on A\n"
    "  --pdns T      with --service: the service publishes into T\n"
    "  --moving      every NotifyOnline reports a new address (each one is a DNS change)\n"
    "  --forwarded   each call carries X-Forwarded-For with the reported address; with\n"
    "                --service, the service trusts 127.0.0.0/8 as proxies";

int number(const QCommandLineParser &p, const char *name, int fallback, int minimum)
{
    if (!p.isSet(QString::fromLatin1(name)))
        return fallback;
    bool ok = false;
    const int value = p.value(QString::fromLatin1(name)).toInt(&ok);
    if (!ok || value < minimum)
        throw QuillonError(QStringLiteral("--%1: invalid number\n").arg(QLatin1String(name)) +
                           QString::fromLatin1(Usage));
    return value;
}
} // namespace

LoadOptions LoadOptions::parse(const QStringList &arguments)
{
    QCommandLineParser p;
    const auto value = [](const char *name) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    };
    p.addOptions({value("db"), value("seed"), value("service"), value("connect"), value("clients"),
                  value("seconds"), value("warmup"), value("pdns"),
                  QCommandLineOption(QStringLiteral("moving")),
                  QCommandLineOption(QStringLiteral("forwarded"))});
    if (!p.parse(arguments))
        throw QuillonError(p.errorText() + u'\n' + QString::fromLatin1(Usage));
    LoadOptions o;
    o.db = p.value(QStringLiteral("db"));
    o.seed = number(p, "seed", 0, 0);
    o.service = p.value(QStringLiteral("service"));
    o.connect = p.value(QStringLiteral("connect"));
    o.clients = number(p, "clients", 16, 1);
    o.seconds = number(p, "seconds", 10, 1);
    o.warmupSeconds = number(p, "warmup", 1, 0);
    o.pdns = p.value(QStringLiteral("pdns"));
    o.moving = p.isSet(QStringLiteral("moving"));
    o.forwarded = p.isSet(QStringLiteral("forwarded"));
    if ((o.seed > 0 || !o.service.isEmpty()) && o.db.isEmpty())
        throw QuillonError(QStringLiteral("--seed and --service need --db\n") +
                           QString::fromLatin1(Usage));
    if (o.seed == 0 && o.service.isEmpty() && o.connect.isEmpty())
        throw QuillonError(QString::fromLatin1(Usage));
    return o;
}
