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
