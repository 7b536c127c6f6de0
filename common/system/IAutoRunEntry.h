#pragma once

#include <QString>

// Starting a program with the user's session, by name.
class IAutoRunEntry
{
public:
    virtual ~IAutoRunEntry() = default;

    // Throws QuillonError when the entry cannot be written.
    virtual void AddAutoRun(const QString &name, const QString &executable) = 0;
    // Throws QuillonError when an existing entry cannot be removed.
    virtual void RemoveAutoRun(const QString &name) = 0;
    // True when the entry exists and names a program to start.
    virtual bool AutoRunRegistered(const QString &name) const = 0;
    // True when adding or removing the entry needs the administrator's rights.
    virtual bool NeedsRoot(const QString &name) const = 0;
};
