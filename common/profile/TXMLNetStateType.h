/*
 * Reads and writes Host, Port and Interval as child elements of one node.
 */
#pragma once

#include "common/profile/TXMLNode.h"

class TXMLNetStateType : public TXMLNode
{
public:
    TXMLNetStateType() = default;
    explicit TXMLNetStateType(const TXMLNode &node) : TXMLNode(node) {}

    QString Host() const { return GetText("Host"); }
    void SetHost(const QString &value) const { SetText("Host", value); }
    /* A blank or missing element raises an error instead of giving 0, so callers need no reserved
       value for it. */
    qint32 Port() const { return GetInteger("Port"); }
    void SetPort(qint32 value) const { SetInteger("Port", value); }
    qint32 Interval() const { return GetInteger("Interval"); }
    void SetInterval(qint32 value) const { SetInteger("Interval", value); }
};
