/*
 * Turns the command line into one run of TCtlCommands and an exit code. Parse errors, version and
 * help requests and an absent command are settled here, before a bus is chosen. What remains goes
 * to Run, whose result becomes the exit code.
 */
#include "cli/TCtlCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillonctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLON_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads and changes the account that Tarnwick keeps online.\n\nCommands:\n") +
        TCtlCommands::Summary());
    // Option parsing stops at the first positional argument, so "--system" counts only before the
    // command; after it, the word is passed on as one of the command's arguments.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption system(QStringLiteral("system"),
                                    QStringLiteral("Talk to the system service instead of the "
                                                   "session's Tarnwick."));
    parser.addOption(system);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."),
                                 QStringLiteral("<command> [arguments]"));
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "quillonctl: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    // showVersion ends the process itself, so a version request wins over help and needs no
    // command.
    if (parser.isSet(version))
        parser.showVersion();
    if (parser.isSet(help) || parser.positionalArguments().isEmpty()) {
        std::fputs(qPrintable(parser.helpText()), parser.isSet(help) ? stdout : stderr);
        return parser.isSet(help) ? 0 : 2;
    }
    TCtlCommands commands(parser.isSet(system) ? QDBusConnection::systemBus()
                                               : QDBusConnection::sessionBus());
    return commands.Run(parser.positionalArguments());
}
