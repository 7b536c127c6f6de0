/*
 * Reads an account's XML document into DnsSettings, starting from the struct's defaults and
 * replacing what the document provides. The small readers never fail: a missing or malformed
 * element yields an empty text, a fallback number or address 0, so one bad field does not spoil
 * the rest.
 */
#include "usersvc/DnsSettings.h"

#include <pugixml.hpp>

namespace {
QString textOf(pugi::xml_node parent, const char *name)
{
    // pugixml returns a null node for a missing child, and its text reads as empty, so no check is
    // needed here.
    return QString::fromUtf8(parent.child(name).text().get()).trimmed();
}

int intOf(pugi::xml_node parent, const char *name, int fallback)
{
    bool ok = false;
    const int value = textOf(parent, name).toInt(&ok);
    // The whole text must be a number: "300s" gives the fallback, not 300.
    return ok ? value : fallback;
}

// Addresses are written as signed decimals; a value past 2^31 is read as its unsigned twin.
qint32 addressOf(pugi::xml_node parent, const char *name)
{
    bool ok = false;
    const qint64 value = textOf(parent, name).toLongLong(&ok);
    // The casts keep the low 32 bits, so 4294967295 and -1 both become -1. Anything outside the
    // two ranges gives 0.
    return ok && value >= -0x80000000LL && value <= 0xffffffffLL ? qint32(quint32(value)) : 0;
}
} // namespace

DnsSettings DnsSettings::fromDocument(const QString &userInfo)
{
    DnsSettings s;
    const QByteArray bytes = userInfo.toUtf8();
    pugi::xml_document doc;
    if (bytes.isEmpty() || !doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                            pugi::parse_default, pugi::encoding_utf8))
        return s;
    const pugi::xml_node root = doc.document_element();
    s.onlineType = intOf(root, "OnlineType", s.onlineType);
    s.onlineFixedIP = addressOf(root, "OnlineFixedIP");
    s.onlineURL = textOf(root, "OnlineURL");
    s.offlineType = intOf(root, "OfflineType", s.offlineType);
    s.offlineIP = addressOf(root, "OfflineIP");
    s.offlineURL = textOf(root, "OfflineURL");
    s.ttl = intOf(root, "TTL", s.ttl);
    s.description = textOf(root, "Description");
    // A missing list element simply yields no records. Incomplete records are still added, with
    // empty texts and a TTL of 0.
    for (pugi::xml_node a : root.child("As").children("A"))
        s.hosts.append({textOf(a, "Name"), intOf(a, "TTL", 0), addressOf(a, "IPv4")});
    for (pugi::xml_node c : root.child("CNames").children("CName"))
        s.aliases.append({textOf(c, "Name"), intOf(c, "TTL", 0), textOf(c, "Host")});
    for (pugi::xml_node m : root.child("MXs").children("MX"))
        s.exchangers.append({textOf(m, "Name"), intOf(m, "TTL", 0), textOf(m, "NameExchange"),
                             intOf(m, "Preference", 10)});
    return s;
}
