#pragma once

#include <functional>

// Runs an event handler; an error it raises goes to the application's error box instead of
// through Qt's event loop.
void RunGuarded(const std::function<void()> &handler);

// A slot that runs one of the object's handlers guarded.
template <class Object> auto Guarded(Object *object, void (Object::*handler)())
{
    return [object, handler] { RunGuarded([&] { (object->*handler)(); }); };
}

// The hourglass while an operation runs; the previous cursor comes back on every path.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};
