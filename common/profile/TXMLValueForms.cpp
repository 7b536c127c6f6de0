/*
 * Converts values to the text kept in profile documents and back. The integer, boolean and IPv4
 * forms are fixed, while reals and dates follow the locale passed in, so a text has to be parsed
 * with the same locale that formatted it. Each parser trims the text first and answers nullopt
 * instead of throwing. ParseDateTime builds its patterns from the same two format functions as
 * FormatDateTime, so a change to either function affects both directions.
 */
#include "common/profile/TXMLValueForms.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Accepts one optional sign followed by ASCII digits, and no blanks, so callers trim first. The
// length is not limited; range is the caller's concern.
bool IsDecimal(const QString &text)
{
    // The bool becomes 0 or 1, the index of the first digit. A lone "-" has size 1 and start 1, so
    // the next test rejects it, as it does an empty text.
    const qsizetype start = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'));
    if (text.size() <= start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Qt reads a two-digit year as 19xx; a date written that way is taken to be within 1950-2049.
QDate WindowTwoDigitYear(QDate date)
{
    // A "49" read as 1949 becomes 2049, while "50" stays 1950. An invalid date passes through
    // unchanged.
    return date.isValid() && date.year() < 1950 ? date.addYears(100) : date;
}

} // namespace

QString TXMLValueForms::FormatInteger(qint32 value)
{
    return QString::number(value);
}

std::optional<qint32> TXMLValueForms::ParseInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!IsDecimal(trimmed))
        return std::nullopt;
    bool ok = false;
    // The digit test does not cover the range: "2147483648" passes it but overflows here, which
    // clears ok and gives nullopt.
    const qint32 value = trimmed.toInt(&ok, 10);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

QString TXMLValueForms::FormatBoolean(bool value)
{
    // True is written as -1, which ParseBoolean reads back through its non-zero digit test.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

std::optional<bool> TXMLValueForms::ParseBoolean(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (!IsDecimal(trimmed))
        return std::nullopt;
    // Any length of number counts, so look for a non-zero digit rather than convert.
    for (const QChar c : trimmed) {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    }
    return false;
}

QString TXMLValueForms::IPv4ToDotted(qint32 value)
{
    const auto bits = static_cast<quint32>(value);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(bits & 0xFF)
        .arg((bits >> 8) & 0xFF)
        .arg((bits >> 16) & 0xFF)
        .arg((bits >> 24) & 0xFF);
}

std::optional<qint32> TXMLValueForms::IPv4FromDotted(const QString &dotted)
{
    static const QRegularExpression part(QStringLiteral("^[0-9]{1,3}$"));
    const QStringList parts = dotted.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i) {
        // At most three digits reach toUInt, so it cannot overflow, and a sign or an empty part is
        // refused. A leading zero stays decimal: "010" is 10.
        if (!part.match(parts[i]).hasMatch())
            return std::nullopt;
        const uint number = parts[i].toUInt();
        if (number > 255)
            return std::nullopt;
        bits |= number << (8 * i);
    }
    return static_cast<qint32>(bits);
}

QString TXMLValueForms::FormatReal(double value, const QLocale &locale)
{
    QLocale plain = locale;
    // Without this, 1234.5 could be written with a thousands separator. The shortest precision
    // below still writes enough digits to read the same double back.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> TXMLValueForms::ParseReal(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString TXMLValueForms::DateFormat(const QLocale &locale)
{
    // A two-digit year would lose the century on the way back, so the year is always written
    // in full.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // The test is needed because replacing "yy" inside an existing "yyyy" would double it to eight
    // letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString TXMLValueForms::TimeFormat(const QLocale &locale)
{
    // The documents carry no time zone, so the zone name of some long forms is dropped.
    static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z'])t+(?![A-Za-z'])\\s*"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drops a run of "t" that touches no letter or quote, so "HH:mm:ss t" becomes "HH:mm:ss". The
    // single blank keeps neighbours apart when the zone stood in the middle; the final trim
    // removes it at either end.
    format.replace(zone, QStringLiteral(" "));
    return format.trimmed();
}

QString TXMLValueForms::FormatDateTime(const QDateTime &value, const QLocale &locale)
{
    const QString date = locale.toString(value.date(), DateFormat(locale));
    if (value.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(value.time(), TimeFormat(locale));
}

std::optional<QDateTime> TXMLValueForms::ParseDateTime(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    const QString time = TimeFormat(locale);
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // Tries the written form first, then the locale's own short form. Where the short form already
    // has a full year, both are equal and the second pass only repeats the first.
    for (const QString &date : {DateFormat(locale), shortDate}) {
        // Only a year written with two digits lacks its century; a full one stands as written.
        const bool twoDigitYear = !date.contains(QLatin1String("yyyy"));
        const auto century = [twoDigitYear](QDate day) {
            return twoDigitYear ? WindowTwoDigitYear(day) : day;
        };
        const QDateTime dateTime = locale.toDateTime(trimmed, date + QLatin1Char(' ') + time);
        if (dateTime.isValid())
            return QDateTime(century(dateTime.date()), dateTime.time());
        // A text without a time is read as midnight, the counterpart of FormatDateTime leaving
        // midnight out.
        const QDate day = locale.toDate(trimmed, date);
        if (day.isValid())
            return QDateTime(century(day), QTime(0, 0));
    }
    return std::nullopt;
}
