#pragma once

#include <QString>
#include <functional>

// How the proxy reaches the session controller. Both callbacks run on the calling thread,
// in the middle of the call, so they must not wait for a thread that may be making a call.
struct TInvokerHooks
{
    // Phase 0 before every call, phase 1 after a call that succeeded.
    std::function<void(int phase)> NotifyCallState;
    // A failed session call (LogIn, LogOut, NotifyOnline, KeepOnline): receives string 528
    // of the program's table, a carriage return and the failure's message.
    std::function<void(const QString &text)> SetServiceError;
};
