/*
 * Reads command line options into checked values, falling back only when an option is not given.
 */
#include "usersvc/OptionValues.h"

#include "common/QuillonError.h"

#include <QCommandLineParser>

int OptionNumber(const QCommandLineParser &p, const char *name, int fallback, int minimum)
{
    const QString option = QString::fromLatin1(name);
    if (!p.isSet(option))
        return fallback;
    bool ok = false;
    const int value = p.value(option).toInt(&ok);
    // Text that does not fit an int fails like text that is no number. The fallback is returned
    // above without being held to minimum.
    if (!ok || value < minimum)
        throw QuillonError(
            QStringLiteral("--%1: needs a number of at least %2").arg(option).arg(minimum));
    return value;
}

QStringList OptionNames(const QCommandLineParser &p, const char *name, const QStringList &fallback)
{
    const QString option = QString::fromLatin1(name);
    if (!p.isSet(option))
        return fallback;
    // An option given with an empty value yields an empty list, not the fallback.
    QStringList names;
    for (const QString &n : p.value(option).split(u',', Qt::SkipEmptyParts))
        names.append(n.trimmed().toLower());
    return names;
}
