/*
 * Typed handle on one A element. The setters are const because they change the document behind the
 * handle, not the handle itself.
 */
#pragma once

#include "common/profile/TXMLListBase.h"

class TXMLAType : public TXMLNode
{
public:
    static constexpr const char *ItemName = "A";

    TXMLAType() = default;
    explicit TXMLAType(const TXMLNode &node) : TXMLNode(node) {}

    QString Name() const { return GetText("Name"); }
    void SetName(const QString &value) const { SetText("Name", value); }
    qint32 TTL() const { return GetInteger("TTL"); }
    void SetTTL(qint32 value) const { SetInteger("TTL", value); }
    // IPv4 address: TXMLValueForms::IPv4ToDotted gives the dotted form.
    qint32 IPv4() const { return GetInteger("IPv4"); }
    // The 32 address bits sit in a signed integer, so half of all addresses are negative numbers
    // here.
    void SetIPv4(qint32 value) const { SetInteger("IPv4", value); }
};

using TXMLAsType = TXMLElementList<TXMLAType>;
