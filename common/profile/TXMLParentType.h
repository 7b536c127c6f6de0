/*
 * Describes one Parent element, whose domain is an attribute while its two numbers are child
 * elements.
 */
#pragma once

#include "common/profile/TXMLListBase.h"

class TXMLParentType : public TXMLNode
{
public:
    static constexpr const char *ItemName = "Parent";

    TXMLParentType() = default;
    explicit TXMLParentType(const TXMLNode &node) : TXMLNode(node) {}

    /* A missing attribute reads as empty text and is not created, whereas reading a missing
       Sequence or Token raises an error. */
    QString Domain() const { return GetTextAttribute("Domain"); }
    void SetDomain(const QString &value) const { SetTextAttribute("Domain", value); }
    qint32 Sequence() const { return GetInteger("Sequence"); }
    void SetSequence(qint32 value) const { SetInteger("Sequence", value); }
    qint32 Token() const { return GetInteger("Token"); }
    void SetToken(qint32 value) const { SetInteger("Token", value); }
};

using TXMLParentsType = TXMLElementList<TXMLParentType>;
