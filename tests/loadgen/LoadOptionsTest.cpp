/*
 * Checks how the load generator's command line is parsed and which combinations are refused. Both
 * helpers go through the same call: one returns the parsed options, the other turns a QuillonError
 * into its message. The tables compare only a fragment of each message, enough to tell which rule
 * was applied.
 */
#include "common/QuillonError.h"
#include "usersvc/loadgen/LoadOptions.h"

#include <gtest/gtest.h>

namespace {
// The parser expects the program name as the first argument, as in a real command line.
LoadOptions parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("quillon-usersvc-loadgen"));
    return LoadOptions::parse(arguments);
}

// Returns a null string when parsing succeeds. An expected fragment is then not found, so a
// wrongly accepted command line fails its row.
QString errorOf(const QStringList &arguments)
{
    try {
        parse(arguments);
    } catch (const QuillonError &e) {
        return e.message();
    }
    return QString();
}
} // namespace

TEST(LoadOptions, ServicesAreSpreadOverInTheOrderGiven)
{
    // A comma list and a repeated option add up to 2 + 1 = 3 addresses. The space after the comma
    // is dropped and localhost becomes 127.0.0.1.
    const LoadOptions o = parse({QStringLiteral("--connect"),
                                 QStringLiteral("127.0.0.1:8080, localhost:8081"),
                                 QStringLiteral("--connect"), QStringLiteral("127.0.5.9:65535")});
    ASSERT_EQ(o.connect.size(), 3);
    EXPECT_EQ(o.connect[0].text(), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(o.connect[1].text(), QStringLiteral("127.0.0.1:8081"));
    EXPECT_EQ(o.connect[2].text(), QStringLiteral("127.0.5.9:65535"));
}

// The port must be plain digits from 1 to 65535, so 0, 65536 and +80 are refused. A trailing comma
// leaves an empty last entry, which is refused as well.
TEST(LoadOptions, OnlyLoopbackHostPortIsLoaded)
{
    const struct
    {
        const char *address;
        const char *error;
    } cases[] = {
        {"10.0.0.1:80", "not a loopback IPv4 address"},
        {"[::1]:80", "not HOST:PORT"},
        {"127.1:80", "not a loopback IPv4 address"}, // a short form that inet_aton would widen
        {"example.org:80", "not a loopback IPv4 address"},
        {"127.0.0.1", "not HOST:PORT"},
        {"127.0.0.1:0", "not HOST:PORT"},
        {"127.0.0.1:65536", "not HOST:PORT"},
        {"127.0.0.1:+80", "not HOST:PORT"},
        {"127.0.0.1:80,", "not HOST:PORT"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(errorOf({QStringLiteral("--connect"), QString::fromLatin1(c.address)})
                        .contains(QLatin1String(c.error)))
            << c.address;
}

TEST(LoadOptions, ContradictionsAreRefused)
{
    // Each row expects the message of one rule. Zero instances, for example, is reported as a bad
    // count, not as a database conflict, and a number with trailing letters such as 4x is not read
    // as 4.
    const struct
    {
        QStringList arguments;
        const char *error;
    } cases[] = {
        {{"--service", "svc", "--db", "a.db", "--instances", "2"}, "needs --db postgresql:"},
        {{"--service", "svc", "--db", "a.db", "--instances", "0"}, "--instances:"},
        {{"--connect", "127.0.0.1:1", "--instances", "2"}, "--instances needs --service"},
        {{"--service", "svc", "--db", "a.db", "--connect", "127.0.0.1:1"}, "exclude each other"},
        {{"--service", "svc"}, "need --db"},
        {{"--db", "postgresql:host=127.0.0.1", "--seed", "5"}, "SQLite"},
        {{"--connect", "127.0.0.1:1", "--pdns", "sqlite:z"}, "--pdns needs --service"},
        {{"--connect", "127.0.0.1:1", "--key", "-", "--clients", "2"}, "--clients 1"},
        {{"--connect", "127.0.0.1:1", "--key", "1-abcdef"}, "read from stdin"},
        {{"--connect", "127.0.0.1:1", "--interval", "0"}, "--interval"},
        {{"--connect", "127.0.0.1:1", "--clients", "4x"}, "--clients"},
        {{"--db", "a", "--db", "b", "--seed", "1"}, "more than once"},
        {{"--connect", "127.0.0.1:1", "extra"}, "unexpected argument"},
        {{}, "usage:"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(errorOf(c.arguments).contains(QLatin1String(c.error)))
            << c.arguments.join(u' ').toStdString() << ": " << errorOf(c.arguments).toStdString();
}

TEST(LoadOptions, KeyFromStdinMeansOneClientAndStaysOffTheMessage)
{
    // No client count is given, yet the result must be 1; asking for 2 with a key is refused
    // above.
    const LoadOptions o = parse({QStringLiteral("--connect"), QStringLiteral("127.0.0.1:1"),
                                 QStringLiteral("--key"), QStringLiteral("-"),
                                 QStringLiteral("--interval"), QStringLiteral("0.5")});
    EXPECT_TRUE(o.keyFromStdin);
    EXPECT_EQ(o.clients, 1);
    EXPECT_DOUBLE_EQ(o.intervalSeconds, 0.5);
    // A key typed as an argument must not be repeated in the error text, which may end up in logs.
    EXPECT_FALSE(errorOf({QStringLiteral("--connect"), QStringLiteral("127.0.0.1:1"),
                          QStringLiteral("--key"), QStringLiteral("7-secretkeytext")})
                     .contains(QLatin1String("secretkeytext")));
}
