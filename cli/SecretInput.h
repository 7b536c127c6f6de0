#pragma once

#include <QString>

// One line of standard input without its line end. On a terminal the prompt goes to standard
// error and, for a secret, the typed text is not echoed. Throws QuillonError at end of input.
QString ReadInputLine(const QString &prompt, bool secret);
