#pragma once

#include <QString>
#include <functional>
#include <optional>

class QDBusConnection;

// Who may create automation objects. On the system bus the bus policy already admits only root
// and the members of one group; this repeats the check against the caller's uid, so that a
// missing or loosened policy file does not open the account to every local user.
class TCallerCheck
{
public:
    static const QString DefaultGroup;

    explicit TCallerCheck(bool restricted, const QString &group = DefaultGroup);

    bool Restricted() const { return FRestricted; }
    bool Allowed(const QDBusConnection &bus, const QString &caller) const;

    static bool UidAllowed(uint uid, const QString &group);

    // Replaces the bus daemon's answer to who a caller is; for tests, whose callers all run as
    // the same user. No value: the caller is unknown.
    using TUidOf = std::function<std::optional<uint>(const QString &caller)>;
    void SetUidOf(TUidOf uidOf) { FUidOf = std::move(uidOf); }

private:
    std::optional<uint> UidOf(const QDBusConnection &bus, const QString &caller) const;

    bool FRestricted;
    QString FGroup;
    TUidOf FUidOf;
};
