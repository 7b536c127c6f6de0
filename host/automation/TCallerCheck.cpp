/*
 * Decides whether a bus caller may create objects: Allowed asks the bus daemon for the caller's
 * uid, and UidAllowed compares that user's groups with the wanted one. Nothing is cached here
 * between calls, so the user and group records are looked up again for the next check. A failed
 * lookup on the way means refusal.
 */
#include "host/automation/TCallerCheck.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

const QString TCallerCheck::DefaultGroup = QStringLiteral("quillon");

TCallerCheck::TCallerCheck(bool restricted, const QString &group)
    : FRestricted(restricted), FGroup(group)
{}

bool TCallerCheck::Allowed(const QDBusConnection &bus, const QString &caller) const
{
    if (!FRestricted)
        return true;
    const std::optional<uint> uid = UidOf(bus, caller);
    return uid && UidAllowed(*uid, FGroup);
}

std::optional<uint> TCallerCheck::UidOf(const QDBusConnection &bus, const QString &caller) const
{
    if (FUidOf)
        return FUidOf(caller);
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return std::nullopt;
    const QDBusReply<uint> uid = daemon->serviceUid(caller);
    return uid.isValid() ? std::optional<uint>(uid.value()) : std::nullopt;
}

namespace {

long BufferSize(int name)
{
    const long size = sysconf(name);
    // sysconf gives -1 when the system names no limit; 16384 bytes then serve.
    return size > 0 ? size : 16384;
}

bool GroupId(const QString &group, gid_t &gid)
{
    std::vector<char> buffer(BufferSize(_SC_GETGR_R_SIZE_MAX));
    struct group entry
    {
    };
    struct group *found = nullptr;
    const QByteArray name = group.toLocal8Bit();
    if (getgrnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    gid = found->gr_gid;
    return true;
}

} // namespace

bool TCallerCheck::UidAllowed(uint uid, const QString &group)
{
    // Tested before the group lookup, so root passes even where the group does not exist.
    if (uid == 0)
        return true;
    gid_t wanted = 0;
    if (!GroupId(group, wanted))
        return false;
    std::vector<char> buffer(BufferSize(_SC_GETPW_R_SIZE_MAX));
    struct passwd entry
    {
    };
    struct passwd *found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    if (found->pw_gid == wanted)
        return true;
    int count = 64;
    std::vector<gid_t> groups(count);
    // Too small an array gives -1 and, with glibc, the needed number in count: for 100 groups the
    // 64 places grow to 200, and the next call fits.
    while (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
        groups.resize(count *= 2);
    // Cuts the unused zero entries, which would otherwise match a wanted group id of 0.
    groups.resize(count);
    for (gid_t g : groups)
        if (g == wanted)
            return true;
    return false;
}
