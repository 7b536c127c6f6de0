/*
 * Gives typed access to one user element of a profile document. The class adds no fields of its
 * own: each accessor goes straight to an attribute or child of the wrapped node, which is why even
 * the setters can be const.
 */
#pragma once

#include "common/profile/TXMLListBase.h"
#include "common/profile/TXMLLocalSettingType.h"
#include "common/profile/TXMLUserInfoType.h"

class TXMLUserType : public TXMLNode
{
public:
    static constexpr const char *ItemName = "User";

    TXMLUserType() = default;
    explicit TXMLUserType(const TXMLNode &node) : TXMLNode(node) {}

    qint32 Sequence() const { return GetIntegerAttribute("Sequence"); }
    void SetSequence(qint32 value) const { SetIntegerAttribute("Sequence", value); }
    bool Active() const { return GetBooleanAttribute("Active"); }
    void SetActive(bool value) const { SetBooleanAttribute("Active", value); }

    // Created empty when missing.
    TXMLUserInfoType UserInfo() const { return TXMLUserInfoType(ChildNode("UserInfo")); }
    TXMLLocalSettingType LocalSetting() const
    {
        return TXMLLocalSettingType(ChildNode("LocalSetting"));
    }
};

using TXMLUsersType = TXMLElementList<TXMLUserType>;
