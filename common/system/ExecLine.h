#pragma once

#include <QString>

// The executable path as the first word of an Exec= or ExecStart= line: systemd, the bus and
// desktop entries all take a double-quoted word, so a folder with blanks stays one word.
QString QuoteExecPath(const QString &path);

// A template with @TARNWICK@ replaced by the quoted executable path and @TARNWICK_DIR@ by the
// quoted folder that holds it.
QString FillExecTemplate(const QString &templateText, const QString &executable);

// The text of a template compiled into the program (":/templates/<name>").
QString LoadTemplate(const QString &name);

// The executable path as ExecStart= of a systemd unit: double-quoted (blanks stay one word) with
// "%" doubled so that no specifier is expanded. systemd expands no variable in the executable's
// own path, so "$" stays as it is. Throws QuillonError for a path with a quote, a backslash or a
// control character, which systemd refuses in an executable name.
QString QuoteUnitExecPath(const QString &path);

// FillExecTemplate for a systemd unit: both placeholders quoted by QuoteUnitExecPath.
QString FillUnitTemplate(const QString &templateText, const QString &executable);

// The executable path as Exec= of a desktop entry: double-quoted, with "%" doubled (no field
// code) and '"', '`', '$' and '\' escaped as a desktop entry's quoted argument wants, the escape
// itself written as the string escape "\\". Throws QuillonError for a control character, which
// would end the line.
QString QuoteDesktopExecPath(const QString &path);

// FillExecTemplate for a desktop entry: both placeholders quoted by QuoteDesktopExecPath.
QString FillDesktopTemplate(const QString &templateText, const QString &executable);
