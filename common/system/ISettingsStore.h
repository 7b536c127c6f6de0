#pragma once

#include <QString>

// Read side of the machine-wide settings that the installer writes.
class ISettingsStore
{
public:
    virtual ~ISettingsStore() = default;

    // "" when the key or the value is missing; throws QuillonError when the value is not text.
    virtual QString ReadString(const QString &keyPath, const QString &valueName) const = 0;
};
