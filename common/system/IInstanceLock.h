#pragma once

// A running program's registration; held from TryAcquire until Release or destruction.
class IInstanceLock
{
public:
    virtual ~IInstanceLock() = default;

    // False when another process holds the same registration.
    virtual bool TryAcquire() = 0;
    virtual void Release() = 0;
    virtual bool IsAcquired() const = 0;
};
