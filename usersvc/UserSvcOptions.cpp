#include "UserSvcOptions.h"

#include "QuillonError.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>

namespace {
const char Usage[] =
    "usage: quillon-usersvc --listen HOST:PORT --db FILE --outbox DIR [--smtp URL]\n"
    "                       [--mail-from ADDRESS] [--port-file FILE] [--quiet]\n"
    "       quillon-usersvc add-account --db FILE --domain D --email E [--name N]\n"
    "                       [--question Q --answer -]   (the answer is read from stdin)";

[[noreturn]] void usage(const QString &problem)
{
    throw QuillonError(problem + u'\n' + QString::fromLatin1(Usage));
}

void parseListen(const QString &text, UserSvcOptions *o)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        usage(QStringLiteral("--listen needs HOST:PORT"));
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        usage(QStringLiteral("--listen: invalid port"));
    // Only addresses: the service never resolves names it is given.
    o->host = host == u"localhost" ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (o->host.isNull())
        usage(QStringLiteral("--listen: HOST must be an IP address or localhost"));
    o->port = quint16(port);
}

QString readAnswerFromStdin()
{
    QTextStream in(stdin);
    return in.readLine();
}
} // namespace

UserSvcOptions UserSvcOptions::parse(const QStringList &arguments)
{
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const auto value = [](const char *name) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    };
    p.addOptions({value("listen"), value("db"), value("outbox"), value("smtp"), value("mail-from"),
                  value("port-file"), value("domain"), value("email"), value("name"),
                  value("question"), value("answer"), QCommandLineOption(QStringLiteral("quiet"))});
    p.addPositionalArgument(QStringLiteral("command"), QString());
    if (!p.parse(arguments))
        usage(p.errorText());

    UserSvcOptions o;
    o.db = p.value(QStringLiteral("db"));
    if (o.db.isEmpty())
        usage(QStringLiteral("--db is required"));
    const QStringList positional = p.positionalArguments();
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
        return o;
    }
    if (!positional.isEmpty())
        usage(QStringLiteral("unknown command: ") + positional.join(u' '));
    if (!p.isSet(QStringLiteral("listen")) || !p.isSet(QStringLiteral("outbox")))
        usage(QStringLiteral("--listen and --outbox are required"));
    parseListen(p.value(QStringLiteral("listen")), &o);
    o.outbox = p.value(QStringLiteral("outbox"));
    o.smtp = p.value(QStringLiteral("smtp"));
    o.mailFrom = p.value(QStringLiteral("mail-from"));
    o.portFile = p.value(QStringLiteral("port-file"));
    o.quiet = p.isSet(QStringLiteral("quiet"));
    return o;
}
