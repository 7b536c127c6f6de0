/*
 * Gives typed access to three child elements of one settings element.
 */
#pragma once

#include "common/profile/TXMLNode.h"

class TXMLLocalSettingType : public TXMLNode
{
public:
    TXMLLocalSettingType() = default;
    explicit TXMLLocalSettingType(const TXMLNode &node) : TXMLNode(node) {}

    QString Host() const { return GetText("Host"); }
    /* Setters are const because they change the shared tree and not the handle, so other handles
       on the element see the new value. */
    void SetHost(const QString &value) const { SetText("Host", value); }
    qint32 HeartBeat() const { return GetInteger("HeartBeat"); }
    void SetHeartBeat(qint32 value) const { SetInteger("HeartBeat", value); }
    bool AutoConnect() const { return GetBoolean("AutoConnect"); }
    void SetAutoConnect(bool value) const { SetBoolean("AutoConnect", value); }
};
