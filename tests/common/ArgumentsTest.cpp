/*
 * Checks three small helpers: switch lookup in an argument list, recognition of IP addresses and
 * file existence. The first two run through tables whose rows are independent, and SCOPED_TRACE
 * names the failing row.
 */
#include "common/Common.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct SwitchCase
{
    QStringList arguments;
    const char *name;
    bool expected;
};

TEST(HasSwitch, DashOrSlashAndAnyLetterCase)
{
    const QString program = QStringLiteral("/opt/quillon/tarnwick");
    // A switch is exactly one dash or slash followed by the whole name, so both "--install" and
    // "-installer" fail to match INSTALL. The empty argument and the lone "-" check that very
    // short arguments are handled.
    const SwitchCase cases[] = {
        {{program, "-install"}, "INSTALL", true},
        {{program, "/INSTALL"}, "INSTALL", true},
        {{program, "-InStAlL"}, "install", true},
        {{program, "INSTALL"}, "INSTALL", false},
        {{program, "--install"}, "INSTALL", false},
        {{program, "-installer"}, "INSTALL", false},
        {{program, "-Install"}, "UNINSTALL", false},
        {{program, "/UnInstall"}, "UNINSTALL", true},
        {{program, "-Automation", "/Embedding"}, "EMBEDDING", true},
        {{program, "", "-"}, "INSTALL", false},
        {{"-install"}, "INSTALL", false}, // the program name is not an argument
        {{}, "INSTALL", false},
    };
    for (const SwitchCase &c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(' ') + " ? " + c.name));
        EXPECT_EQ(HasSwitch(QString::fromLatin1(c.name), c.arguments), c.expected);
    }
}

TEST(HasSwitch, PlainFormReadsTheProcessArguments)
{
    // This form looks at the command line of the test program itself, so the check holds only
    // while the tests are run without an install switch.
    EXPECT_FALSE(HasSwitch(QStringLiteral("INSTALL")));
}

struct AddressCase
{
    QString text;
    bool expected;
};

TEST(IsIPAddress, DottedAddressAsTheSystemParserReadsIt)
{
    const AddressCase cases[] = {
        {"10.0.0.1", true},
        {"127.0.0.1", true},
        {"0.0.0.0", true},
        {"255.255.255.254", true},
        {"255.255.255.255", false}, // same value as the parser's error result
        {"10.1", true},             // short forms are addresses to the parser
        {"0x7f.1", true},
        {"256.0.0.1", false},
        {"1.2.3.4.5", false},
        {"localhost", false},
        {"detect-host", false},
        {"", false},
        {QStringLiteral("10.0.0.1") + QChar(0) + QStringLiteral("x"), false},
        {QStringLiteral("10.0.0.\u00b9"), false},
    };
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        EXPECT_EQ(IsIPAddress(c.text), c.expected);
    }
}

TEST(FileAvailable, AnythingOnTheFileSystem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Click.wav"));
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough to count as available.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(FileAvailable(file));
    EXPECT_TRUE(FileAvailable(dir.path()));
    EXPECT_FALSE(FileAvailable(dir.filePath(QStringLiteral("Over.wav"))));
    EXPECT_FALSE(FileAvailable(QString()));
}

} // namespace
