#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The option's whole number, or fallback when it is not given. Throws QuillonError naming the
// option when the value is no number or below minimum.
int OptionNumber(const QCommandLineParser &p, const char *name, int fallback, int minimum);
// The option's comma-separated names, trimmed and in lower case, or fallback when not given.
QStringList OptionNames(const QCommandLineParser &p, const char *name, const QStringList &fallback);
