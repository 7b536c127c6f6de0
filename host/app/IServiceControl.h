#pragma once

// What the tray window asks of the service wrapper.
class IServiceControl
{
public:
    virtual ~IServiceControl() = default;
    virtual bool RunAsService() const = 0;
    virtual void StopLoop() = 0;
};
