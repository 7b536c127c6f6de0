#pragma once

// Status reports to the service manager that started the process.
enum class TServiceState
{
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
};

class IServiceStatus
{
public:
    virtual ~IServiceStatus() = default;
    // False when the process was not started by a service manager.
    virtual bool Available() const = 0;
    virtual void Report(TServiceState state) = 0;
};
