#pragma once

#include <QString>

// The machine's service manager, as the install and uninstall switches see it.
class IServiceManager
{
public:
    virtual ~IServiceManager() = default;
    // The service exists and starts with the machine; one that exists but is not enabled (an
    // enable that failed) counts as not installed, so that installing again completes it.
    virtual bool IsInstalled(const QString &name) = 0;
    // Anything of the service is on the machine, enabled or not.
    virtual bool Exists(const QString &name) { return IsInstalled(name); }
    // Creates the service so that it starts with the machine; executable runs it. False when a
    // step failed; LastError tells which and why.
    virtual bool CreateService(const QString &name, const QString &executable) = 0;
    // Stops the service (whatever that gives) and deletes it; false as above.
    virtual bool DeleteService(const QString &name) = 0;
    virtual QString LastError() const { return {}; }
};
