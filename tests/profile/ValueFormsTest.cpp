/*
 * Checks the conversions between stored profile text and typed values, without any profile file.
 * Addresses, integers and booleans run through tables of texts and expected results; reals and
 * date-times run once for each listed locale, written out and read back. The parsers report
 * unreadable text through an empty optional, so a failure stays distinct from a valid 0 or false.
 */
#include "common/profile/TXMLValueForms.h"

#include <gtest/gtest.h>

namespace {

struct IPv4Case
{
    const char *Dotted;
    // The address as a signed 32-bit number with the first octet in the lowest byte.
    qint32 Stored;
};

class IPv4FormTest : public ::testing::TestWithParam<IPv4Case>
{
};

TEST_P(IPv4FormTest, DottedAndStoredFormsMatch)
{
    const IPv4Case &row = GetParam();
    // Comparing the optional with a plain value also fails when it is empty, so a rejected address
    // cannot pass as 0.
    EXPECT_EQ(TXMLValueForms::IPv4FromDotted(QString::fromLatin1(row.Dotted)), row.Stored);
    EXPECT_EQ(TXMLValueForms::IPv4ToDotted(row.Stored), QString::fromLatin1(row.Dotted));
}

INSTANTIATE_TEST_SUITE_P(Addresses, IPv4FormTest,
                         ::testing::Values(IPv4Case{"192.168.1.10", 167880896},
                                           IPv4Case{"10.0.0.200", -939524086},
                                           IPv4Case{"0.0.0.0", 0}, IPv4Case{"255.255.255.255", -1},
                                           IPv4Case{"1.0.0.0", 1}));

// Too few or too many parts, an octet above 255, a letter, an empty part and a sign are each
// refused as a whole, with no partial result.
TEST(IPv4Form, RejectsWhatIsNotADottedQuad)
{
    for (const char *text :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "1..2.3", "-1.2.3.4"})
        EXPECT_FALSE(TXMLValueForms::IPv4FromDotted(QString::fromLatin1(text))) << text;
}

// One text with its reading as an integer and as a boolean; nullopt means that the parser must
// refuse it.
struct TextCase
{
    const char *Text;
    std::optional<qint32> Integer;
    std::optional<bool> Boolean;
};

class IntegerAndBooleanFormTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(IntegerAndBooleanFormTest, ReadsAsInTheTable)
{
    const TextCase &row = GetParam();
    EXPECT_EQ(TXMLValueForms::ParseInteger(QString::fromLatin1(row.Text)), row.Integer);
    EXPECT_EQ(TXMLValueForms::ParseBoolean(QString::fromLatin1(row.Text)), row.Boolean);
}

// The two readings differ on purpose: 3355443210 does not fit a signed 32-bit integer but is a
// number other than zero, hence true. The long row of zeros is valid, so range is judged by value
// and not by length. Space around a number is ignored, while "1 000" with a space inside is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerAndBooleanFormTest,
    ::testing::Values(
        TextCase{"-1", -1, true}, TextCase{"0", 0, false}, TextCase{"1", 1, true},
        TextCase{"167880896", 167880896, true}, TextCase{"-939524086", -939524086, true},
        TextCase{"2147483647", 2147483647, true}, TextCase{"-2147483648", INT32_MIN, true},
        // Out of the signed range: the unsigned form of 10.0.0.200 among them.
        TextCase{"3355443210", std::nullopt, true}, TextCase{"2147483648", std::nullopt, true},
        TextCase{"-2147483649", std::nullopt, true}, TextCase{"000000000000000000000", 0, false},
        TextCase{" 42\r\n", 42, true}, TextCase{"True", std::nullopt, true},
        TextCase{"false", std::nullopt, false}, TextCase{"", std::nullopt, std::nullopt},
        TextCase{"1.5", std::nullopt, std::nullopt}, TextCase{"0x10", std::nullopt, std::nullopt},
        TextCase{"1 000", std::nullopt, std::nullopt},
        TextCase{"yes", std::nullopt, std::nullopt}));

TEST(BooleanForm, WritesMinusOneAndZero)
{
    EXPECT_EQ(TXMLValueForms::FormatBoolean(true), QStringLiteral("-1"));
    EXPECT_EQ(TXMLValueForms::FormatBoolean(false), QStringLiteral("0"));
    // Negating this value overflows 32 bits, so formatting must not go through its absolute value.
    EXPECT_EQ(TXMLValueForms::FormatInteger(INT32_MIN), QStringLiteral("-2147483648"));
}

class RegionalFormTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(RegionalFormTest, RealsUseTheRegionalSeparatorAndRoundTrip)
{
    const QLocale locale(QString::fromLatin1(GetParam()));
    // 12345.25 has an exact binary form, so the round trip can be compared for equality. No group
    // separator may appear: de_DE gives 12345,25 and not 12.345,25.
    const QString text = TXMLValueForms::FormatReal(12345.25, locale);
    EXPECT_EQ(text, QStringLiteral("12345") + locale.decimalPoint() + QStringLiteral("25"));
    EXPECT_EQ(TXMLValueForms::ParseReal(text, locale), 12345.25);
    EXPECT_FALSE(TXMLValueForms::ParseReal(QStringLiteral("twelve"), locale));
}

TEST_P(RegionalFormTest, DateTimesRoundTripWithTheirCenturyAndWithoutAZone)
{
    const QLocale locale(QString::fromLatin1(GetParam()));
    // Built without a time zone argument, so it is local time, and the parsed value must equal it
    // as such.
    const QDateTime afternoon(QDate(2031, 12, 24), QTime(17, 5, 9));
    const QString text = TXMLValueForms::FormatDateTime(afternoon, locale);
    EXPECT_TRUE(text.contains(QStringLiteral("2031"))) << text.toStdString();
    EXPECT_EQ(TXMLValueForms::ParseDateTime(text, locale), afternoon) << text.toStdString();

    const QDateTime midnight(QDate(1999, 2, 3), QTime(0, 0));
    const QString day = TXMLValueForms::FormatDateTime(midnight, locale);
    // A time of 00:00 is left out of the text altogether, and a text without a time reads back as
    // midnight.
    EXPECT_EQ(day, locale.toString(midnight.date(), TXMLValueForms::DateFormat(locale)));
    EXPECT_EQ(TXMLValueForms::ParseDateTime(day, locale), midnight);
    EXPECT_FALSE(TXMLValueForms::ParseDateTime(QStringLiteral("soon"), locale));

    // A full year before 1950 is no two-digit year to move into this century.
    for (const QDateTime &old : {QDateTime(QDate(1949, 12, 31), QTime(0, 0)),
                                 QDateTime(QDate(1903, 7, 4), QTime(8, 30, 0))}) {
        const QString written = TXMLValueForms::FormatDateTime(old, locale);
        EXPECT_EQ(TXMLValueForms::ParseDateTime(written, locale), old) << written.toStdString();
    }
}

TEST_P(RegionalFormTest, ReadsTheRegionalTwoDigitYearIntoThisCentury)
{
    const QLocale locale(QString::fromLatin1(GetParam()));
    // The short format has a two-digit year in some locales: en_US gives 3/1/24, which must be
    // read as 2024 and not 1924.
    const QString shortForm = locale.toString(QDate(2024, 3, 1), QLocale::ShortFormat);
    const std::optional<QDateTime> read = TXMLValueForms::ParseDateTime(shortForm, locale);
    // Fatal when empty, because the optional is dereferenced next.
    ASSERT_TRUE(read) << shortForm.toStdString();
    EXPECT_EQ(read->date(), QDate(2024, 3, 1));
}

// Covers both the point and the comma as decimal separator, and several orders of day, month and
// year.
INSTANTIATE_TEST_SUITE_P(Locales, RegionalFormTest,
                         ::testing::Values("C", "en_US", "de_DE", "fr_FR", "ja_JP"));

} // namespace
