#pragma once

#include <QByteArray>
#include <optional>

// Sets or clears an environment variable for one scope and puts the old value back.
class EnvOverride
{
public:
    EnvOverride(const char *name, std::optional<QByteArray> value) : FName(name)
    {
        if (qEnvironmentVariableIsSet(name))
            FOld = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvOverride()
    {
        if (FOld)
            qputenv(FName, *FOld);
        else
            qunsetenv(FName);
    }
    EnvOverride(const EnvOverride &) = delete;
    EnvOverride &operator=(const EnvOverride &) = delete;

private:
    const char *FName;
    std::optional<QByteArray> FOld;
};
