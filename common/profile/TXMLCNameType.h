/*
 * Typed handle on one CName element, with Name and Host as text and TTL as a 32-bit integer.
 * Values are neither cached nor checked here; each call goes to the TXMLNode accessors.
 */
#pragma once

#include "common/profile/TXMLListBase.h"

class TXMLCNameType : public TXMLNode
{
public:
    static constexpr const char *ItemName = "CName";

    TXMLCNameType() = default;
    explicit TXMLCNameType(const TXMLNode &node) : TXMLNode(node) {}

    QString Name() const { return GetText("Name"); }
    void SetName(const QString &value) const { SetText("Name", value); }
    qint32 TTL() const { return GetInteger("TTL"); }
    void SetTTL(qint32 value) const { SetInteger("TTL", value); }
    QString Host() const { return GetText("Host"); }
    void SetHost(const QString &value) const { SetText("Host", value); }
};

using TXMLCNamesType = TXMLElementList<TXMLCNameType>;
