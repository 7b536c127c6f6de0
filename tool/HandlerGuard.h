#pragma once

#include <functional>

// Runs an event handler; an error it raises goes to the application's error box instead of
// through Qt's event loop.
void RunGuarded(const std::function<void()> &handler);

// The hourglass while an operation runs; the previous cursor comes back on every path.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};
