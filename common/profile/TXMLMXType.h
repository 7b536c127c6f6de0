/*
 * Describes one MX element and the list of such elements, with values converted on each access and
 * kept only in the tree.
 */
#pragma once

#include "common/profile/TXMLListBase.h"

class TXMLMXType : public TXMLNode
{
public:
    /* TXMLElementList both searches for and creates items by this name, so it must match the
       element name in existing profiles. */
    static constexpr const char *ItemName = "MX";

    TXMLMXType() = default;
    explicit TXMLMXType(const TXMLNode &node) : TXMLNode(node) {}

    QString Name() const { return GetText("Name"); }
    void SetName(const QString &value) const { SetText("Name", value); }
    qint32 TTL() const { return GetInteger("TTL"); }
    void SetTTL(qint32 value) const { SetInteger("TTL", value); }
    QString NameExchange() const { return GetText("NameExchange"); }
    void SetNameExchange(const QString &value) const { SetText("NameExchange", value); }
    qint32 Preference() const { return GetInteger("Preference"); }
    void SetPreference(qint32 value) const { SetInteger("Preference", value); }
};

using TXMLMXsType = TXMLElementList<TXMLMXType>;
