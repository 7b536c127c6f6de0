/*
 * Typed handle on the root of an application profile, as LoadApplication returns it: simple
 * settings read and written by name, plus nested views for Hosts and NetState.
 */
#pragma once

#include "common/profile/TXMLNetStateType.h"
#include "common/profile/TXMLTextList.h"

class TXMLApplicationType : public TXMLNode
{
public:
    TXMLApplicationType() = default;
    explicit TXMLApplicationType(const TXMLNode &node) : TXMLNode(node) {}

    qint32 Language() const { return GetInteger("Language"); }
    void SetLanguage(qint32 value) const { SetInteger("Language", value); }
    QString Version() const { return GetText("Version"); }
    void SetVersion(const QString &value) const { SetText("Version", value); }
    QString CnfgApp() const { return GetText("CnfgApp"); }
    void SetCnfgApp(const QString &value) const { SetText("CnfgApp", value); }

    /* Each call builds a new view over the child node; the list is told its item name. */
    TXMLHostsType Hosts() const { return TXMLHostsType(ChildNode("Hosts"), "Host"); }
    TXMLNetStateType NetState() const { return TXMLNetStateType(ChildNode("NetState")); }
};
