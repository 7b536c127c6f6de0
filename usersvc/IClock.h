#pragma once

#include <QtGlobal>

// Seconds since the epoch; replaceable so tests can move time past a session's end.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual qint64 nowSecs() const = 0;
};
