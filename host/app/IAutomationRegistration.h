#pragma once

#include <QString>

// How the bus learns to start Tarnwick for a client that asks for its objects.
class IAutomationRegistration
{
public:
    virtual ~IAutomationRegistration() = default;
    // Throws QuillonError when the registration cannot be written.
    virtual void Register(const QString &executable) = 0;
    virtual void Unregister() = 0;
};
