#pragma once

#include <QString>

// The machine's service manager, as the install and uninstall switches see it.
class IServiceManager
{
public:
    virtual ~IServiceManager() = default;
    virtual bool IsInstalled(const QString &name) = 0;
    // Creates the service so that it starts with the machine; executable runs it.
    virtual bool CreateService(const QString &name, const QString &executable) = 0;
    // Stops the service (whatever that gives) and deletes it.
    virtual bool DeleteService(const QString &name) = 0;
};
