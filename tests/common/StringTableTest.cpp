/*
 * Checks the table that maps numeric ids to texts. InstallStringTable swaps the process-wide table
 * and hands back the old one; LoadResText looks an id up in the table installed last. The fixture
 * uses that returned value to start each test empty and restore the original afterwards.
 */
#include "common/Common.h"

#include <gtest/gtest.h>

namespace {

// Puts back whatever table the process had.
class StringTableFixture : public ::testing::Test
{
protected:
    void TearDown() override { InstallStringTable(FSaved); }

    // Initialising the member is what empties the table, before the test body runs.
    StringTable FSaved = InstallStringTable({});
};

TEST_F(StringTableFixture, KnownIdGivesItsTextUnknownGivesEmpty)
{
    InstallStringTable(
        {{512, QStringLiteral("Quillon User Profile")}, {0, QStringLiteral("zero")}});
    EXPECT_EQ(LoadResText(512), "Quillon User Profile");
    EXPECT_EQ(LoadResText(0), "zero");
    EXPECT_EQ(LoadResText(513), "");
    EXPECT_EQ(LoadResText(65535), "");
}

// The second install does not merge with the first: id 1 is found in the returned table but no
// longer by LoadResText.
TEST_F(StringTableFixture, InstallingReplacesTheWholeTable)
{
    InstallStringTable({{1, QStringLiteral("first")}});
    const StringTable previous = InstallStringTable({{2, QStringLiteral("second")}});
    EXPECT_EQ(previous.value(1), "first");
    EXPECT_EQ(LoadResText(1), "");
    EXPECT_EQ(LoadResText(2), "second");
}

// Three lengths cover the limit: text 1 ends at its zero character, text 2 with exactly 1023
// characters stays whole, and text 3 loses 477 of its 1500.
TEST_F(StringTableFixture, TextIsCutAtZeroAndAt1023Characters)
{
    InstallStringTable({{1, QStringLiteral("before") + QChar(0) + QStringLiteral("after")},
                        {2, QString(1023, QLatin1Char('a'))},
                        {3, QString(1500, QLatin1Char('b'))}});
    EXPECT_EQ(LoadResText(1), "before");
    EXPECT_EQ(LoadResText(2).size(), 1023);
    EXPECT_EQ(LoadResText(3), QString(1023, QLatin1Char('b')));
}

} // namespace
