#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// Text forms of the values stored in the profile documents. Parsers return nothing for a text
// that is not in the form; callers turn that into an error naming the value.
class TXMLValueForms
{
public:
    static QString FormatInteger(qint32 value);
    static std::optional<qint32> ParseInteger(const QString &text);

    static QString FormatBoolean(bool value);
    // Any decimal number (non-zero is true) or the words True and False.
    static std::optional<bool> ParseBoolean(const QString &text);

    // The stored integer keeps the first number of the dotted form in its lowest byte.
    static QString IPv4ToDotted(qint32 value);
    static std::optional<qint32> IPv4FromDotted(const QString &dotted);

    static QString FormatReal(double value, const QLocale &locale = QLocale::system());
    static std::optional<double> ParseReal(const QString &text,
                                           const QLocale &locale = QLocale::system());

    // Short date, a blank and the long time; the time is left out at exactly midnight.
    static QString FormatDateTime(const QDateTime &value,
                                  const QLocale &locale = QLocale::system());
    static std::optional<QDateTime> ParseDateTime(const QString &text,
                                                  const QLocale &locale = QLocale::system());
    static QString DateFormat(const QLocale &locale);
    static QString TimeFormat(const QLocale &locale);
};
