#pragma once

#include <QString>

// One line per request on stderr: operation, account sequence, outcome. Never a key or answer.
class RequestLog
{
public:
    static void setEnabled(bool enabled);
    static void write(const QString &operation, qint64 sequence, const QString &outcome);
    static void note(const QString &text);
};
