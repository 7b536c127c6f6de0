/*
 * Maps a command line to calls on the user manager. Run looks the name up in a static table,
 * parses the rest with that entry's options, checks the number of arguments and then calls the
 * entry's body. Bodies fetch the manager through Manager, which creates it on first use, and
 * report failure by throwing QuillonError, which Run turns into a message and an exit code.
 * Results go to stdout, while prompts and errors go to stderr, so output can be piped.
 */
#include "cli/TCtlCommands.h"

#include "cli/SecretInput.h"
#include "client/IUserManager.h"
#include "client/TTarnwickConnection.h"
#include "client/TarnwickDBus.h"
#include "common/QuillonError.h"

#include <QCommandLineParser>
#include <QFile>
#include <QXmlStreamReader>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <unistd.h>

namespace {

using Parser = QCommandLineParser;

// The options are shared constants because the same object is used twice: in a command's option
// list, which registers it with the parser, and in the body's isSet query.
const QCommandLineOption RemoteOption(QStringLiteral("remote"),
                                      QStringLiteral("Fetch the data from the user service."));
const QCommandLineOption LocalOption(QStringLiteral("local"),
                                     QStringLiteral("Store locally only; send nothing."));
const QCommandLineOption AnswerOption(
    QStringLiteral("answer"),
    QStringLiteral("Ask for the current answer first (needed to change the e-mail address "
                   "or the question)."));

QString ReadDocument(const QString &path)
{
    if (path == QLatin1String("-")) {
        // Stream buffer iterators copy the input up to its end, including the blanks and line ends
        // that >> would skip.
        const std::string text{std::istreambuf_iterator<char>(std::cin), {}};
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuillonError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// Takes the text of the first Domain element directly below the root. Returns an empty string when
// the document has no root or no such child.
QString DomainOf(const QString &userInfo)
{
    QXmlStreamReader reader(userInfo);
    // Steps into the root element, whatever its name; the loop then visits its children.
    if (!reader.readNextStartElement())
        return {};
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Domain"))
            return reader.readElementText();
        // Jumps over the child's whole subtree, so a Domain nested deeper is not mistaken for the
        // user's own.
        reader.skipCurrentElement();
    }
    return {};
}

QString StateName(int state)
{
    switch (state) {
    case TarnwickDBus::usActive:
        return QStringLiteral("signed in");
    case TarnwickDBus::usInactive:
        return QStringLiteral("signed out");
    default:
        return QStringLiteral("no active user");
    }
}

// With "-" the key never appears in the process's argument list. Blanks are trimmed only from a
// key read this way; one given as an argument passes unchanged.
QString KeyArgument(const QString &argument)
{
    if (argument != QLatin1String("-"))
        return argument;
    return ReadInputLine(QStringLiteral("Registration key: "), true).trimmed();
}

QString NewAnswer()
{
    const QString answer = ReadInputLine(QStringLiteral("Answer (the account's password): "), true);
    // The repeat is asked only at a terminal, where typing is blind. A script pipes the answer as
    // a single line, and a second read would fail at end of input.
    if (isatty(fileno(stdin)) &&
        ReadInputLine(QStringLiteral("Repeat the answer: "), true) != answer)
        throw QuillonError(QStringLiteral("The two answers differ"));
    return answer;
}

} // namespace

TCtlCommands::TCtlCommands(const QDBusConnection &bus) : FBus(bus) {}

// Defined here because the header only forward-declares IUserManager, and unique_ptr needs the
// complete type to delete it.
TCtlCommands::~TCtlCommands() = default;

// The single source for lookup, general help and per-command help, so a new entry shows up in all
// three. Bodies index their arguments without a check: Run has already made sure that there are as
// many as placeholders.
const QList<TCtlCommands::TCommand> &TCtlCommands::Commands()
{
    using Args = QStringList;
    // Built on the first call and kept until exit, so the pointers that Find hands out stay valid.
    static const QList<TCommand> commands = {
        {QStringLiteral("status"),
         {},
         QStringLiteral("Show the user state, the network and the domain."),
         {},
         [](TCtlCommands &c, const Args &, const Parser &) { c.Status(); }},
        {QStringLiteral("sign-in"),
         {},
         QStringLiteral("Sign the active user in."),
         {},
         [](TCtlCommands &c, const Args &, const Parser &) {
             // A false result becomes an exception, so the command ends with exit code 1 instead
             // of 0.
             if (!c.Manager().SignIn())
                 throw QuillonError(QStringLiteral("The sign-in did not complete"));
         }},
        {QStringLiteral("sign-out"),
         {},
         QStringLiteral("Sign the active user out."),
         {},
         [](TCtlCommands &c, const Args &, const Parser &) { c.Manager().SignOut(); }},
        {QStringLiteral("change-user"),
         {QStringLiteral("KEY")},
         QStringLiteral("Make the account of a registration key the active user; "
                        "KEY \"-\" reads the key from standard input."),
         {},
         [](TCtlCommands &c, const Args &a, const Parser &) {
             c.Manager().ChangeUser(KeyArgument(a[0]));
         }},
        {QStringLiteral("load-user"),
         {},
         QStringLiteral("Print the active user's UserInfo."),
         {RemoteOption},
         [](TCtlCommands &c, const Args &, const Parser &p) {
             c.Print(c.Manager().LoadUser(p.isSet(RemoteOption)));
         }},
        {QStringLiteral("save-user"),
         {QStringLiteral("FILE")},
         QStringLiteral("Store a UserInfo document (\"-\": standard input) and send it to the "
                        "user service when it is marked modified."),
         {LocalOption, AnswerOption},
         [](TCtlCommands &c, const Args &a, const Parser &p) {
             // The answer is read before the document. With both on standard input, the first line
             // is the answer and the rest is the document; the other order would leave nothing for
             // the answer.
             if (p.isSet(AnswerOption))
                 c.Manager().SetAnswer(ReadInputLine(QStringLiteral("Current answer: "), true));
             // An unreadable file throws here, before SaveUser is called.
             const QString data = ReadDocument(a[0]);
             // Sending is the default; --local turns the flag to false.
             c.Manager().SaveUser(data, !p.isSet(LocalOption));
         }},
        {QStringLiteral("load-setting"),
         {},
         QStringLiteral("Print the active user's LocalSetting."),
         {},
         [](TCtlCommands &c, const Args &, const Parser &) { c.Print(c.Manager().LoadSetting()); }},
        {QStringLiteral("save-setting"),
         {QStringLiteral("FILE")},
         QStringLiteral("Store a LocalSetting document (\"-\": standard input)."),
         {},
         [](TCtlCommands &c, const Args &a, const Parser &) {
             c.Manager().SaveSetting(ReadDocument(a[0]));
         }},
        {QStringLiteral("domains"),
         {QStringLiteral("PREFIX")},
         QStringLiteral("List the registered domains that match a name."),
         {},
         [](TCtlCommands &c, const Args &a, const Parser &) {
             const QStringList names = c.Manager().GetDomainList(a[0]);
             for (const QString &name : names)
                 c.Print(name);
         }},
        {QStringLiteral("exists"),
         {QStringLiteral("DOMAIN")},
         QStringLiteral("Print \"yes\" when a domain is registered, else \"no\"."),
         {},
         [](TCtlCommands &c, const Args &a, const Parser &) {
             const bool exists = c.Manager().CheckExist(a[0]);
             c.Print(exists ? QStringLiteral("yes") : QStringLiteral("no"));
         }},
        {QStringLiteral("seq"),
         {QStringLiteral("DOMAIN")},
         QStringLiteral("Print the account sequence number of a domain."),
         {},
         [](TCtlCommands &c, const Args &a, const Parser &) {
             c.Print(QString::number(c.Manager().GetSeqByDomain(a[0])));
         }},
        {QStringLiteral("resend-key"),
         {QStringLiteral("DOMAIN")},
         QStringLiteral("Have the registration key of a domain's account mailed again."),
         {},
         [](TCtlCommands &c, const Args &a, const Parser &) { c.Manager().ResendKey(a[0]); }},
        {QStringLiteral("rebuild-key"),
         {},
         QStringLiteral("Have a new registration key made and mailed."),
         {},
         [](TCtlCommands &c, const Args &, const Parser &) { c.Manager().RebuildKey(); }},
        {QStringLiteral("resend-answer"),
         {},
         QStringLiteral("Have the answer mailed again."),
         {},
         [](TCtlCommands &c, const Args &, const Parser &) { c.Manager().ResendAnswer(); }},
        {QStringLiteral("new-user"),
         {QStringLiteral("USERNAME"), QStringLiteral("DOMAIN"), QStringLiteral("EMAIL")},
         QStringLiteral("Register a new account; asks for its answer (the password), which is "
                        "not echoed. The key arrives by mail."),
         {},
         [](TCtlCommands &c, const Args &a, const Parser &) {
             // Asked before the manager is called, so two differing answers end the command
             // without a registration.
             const QString answer = NewAnswer();
             c.Manager().NewUser(a[0], a[1], a[2], answer);
         }},
    };
    return commands;
}

// Exact, case-sensitive match; nullptr for an unknown or empty name.
const TCtlCommands::TCommand *TCtlCommands::Find(const QString &name)
{
    for (const TCommand &command : Commands())
        if (command.Name == name)
            return &command;
    return nullptr;
}

QString TCtlCommands::Summary()
{
    QString text;
    for (const TCommand &command : Commands()) {
        // A command without arguments would end in a blank, "status ", which trimming removes.
        const QString usage =
            QString(command.Name + QLatin1Char(' ') + command.Arguments.join(QLatin1Char(' ')))
                .trimmed();
        text += QStringLiteral("  %1\n      %2\n").arg(usage, command.Description);
    }
    return text;
}

// Returns 0 on success or after help, 1 when the command itself fails with a QuillonError, and 2
// for a wrong command line. Other exceptions pass through to the caller.
int TCtlCommands::Run(const QStringList &arguments)
{
    // value(0) yields an empty string for an empty list, which then counts as an unknown command.
    const TCommand *command = Find(arguments.value(0));
    if (!command) {
        std::fprintf(stderr, "quillonctl: unknown command \"%s\"; see quillonctl --help\n",
                     qPrintable(arguments.value(0)));
        return 2;
    }
    Parser parser;
    parser.setApplicationDescription(command->Description);
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOptions(command->Options);
    for (const QString &name : command->Arguments)
        parser.addPositionalArgument(name, QString());
    // The parser takes the first entry for the program name, so the command name fills that place:
    // "save-user", "--local", "FILE" leaves just FILE as positional. Unlike process(), parse()
    // returns on an error, which keeps the message and the exit code in this method.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "quillonctl: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    // Help comes before the argument count, so "save-user --help" works without a FILE.
    if (parser.isSet(help)) {
        // The parser names the program by its path alone; scripts want the command too.
        QString text = parser.helpText();
        // Replaces the text up to the first line end, which is the usage line, and keeps the
        // description and options below it.
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: quillonctl [--system] %1 [options] %2")
                         .arg(command->Name, command->Arguments.join(QLatin1Char(' '))));
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    // Too many arguments are refused as well as too few.
    if (parser.positionalArguments().size() != command->Arguments.size()) {
        std::fprintf(stderr, "quillonctl: %s takes %s; see quillonctl %s --help\n",
                     qPrintable(command->Name),
                     command->Arguments.isEmpty()
                         ? "no arguments"
                         : qPrintable(command->Arguments.join(QLatin1Char(' '))),
                     qPrintable(command->Name));
        return 2;
    }
    try {
        command->Body(*this, parser.positionalArguments(), parser);
    } catch (const QuillonError &e) {
        std::fprintf(stderr, "quillonctl: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// Creates the connection on first use and keeps it for later calls. Help and usage errors return
// before a body runs, so they never create one.
IUserManager &TCtlCommands::Manager()
{
    if (!FManager)
        FManager = std::make_unique<TUserManagerConn>(FBus, PatientTimeouts);
    return *FManager;
}

void TCtlCommands::Status()
{
    // Both values are fetched before anything is printed, so an exception from either leaves
    // stdout empty.
    const int state = Manager().UserState();
    const bool online = Manager().Online();
    Print(QStringLiteral("state: %1").arg(StateName(state)));
    Print(QStringLiteral("online: %1").arg(online ? QStringLiteral("yes") : QStringLiteral("no")));
    // Without an active user there is no UserInfo to take a domain from.
    if (state == TarnwickDBus::usNoUser)
        return;
    // The same request as load-user without --remote.
    const QString userInfo = Manager().LoadUser(false);
    Print(QStringLiteral("domain: %1").arg(DomainOf(userInfo)));
}

void TCtlCommands::Print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    // Documents that already end in a line end get no second one; an empty text still prints an
    // empty line.
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stdout);
}
