/*
 * Maps one user record onto the profile tree: single values are child elements, the Modified flag
 * is an attribute, and repeated data sits in list elements. An accessor works on the tree
 * directly, so the object holds no values of its own and copies of it see the same record.
 * Numbers, booleans and dates are converted on each call and raise an error when blank or
 * malformed. Lists come back as handles, so adding to one changes the record without a setter.
 */
#pragma once

#include "common/profile/TXMLAType.h"
#include "common/profile/TXMLCNameType.h"
#include "common/profile/TXMLChargeLogType.h"
#include "common/profile/TXMLChildType.h"
#include "common/profile/TXMLIntegerList.h"
#include "common/profile/TXMLMXType.h"
#include "common/profile/TXMLParentType.h"
#include "common/profile/TXMLTextList.h"

// IPv4 values are integers; TXMLValueForms converts them to and from the dotted form.
// Lists are created empty when missing.
class TXMLUserInfoType : public TXMLNode
{
public:
    TXMLUserInfoType() = default;
    explicit TXMLUserInfoType(const TXMLNode &node) : TXMLNode(node) {}

    // The setters below do not touch this flag, so code that changes the record has to set it
    // itself. A missing attribute raises an error and does not count as false.
    bool Modified() const { return GetBooleanAttribute("Modified"); }
    void SetModified(bool value) const { SetBooleanAttribute("Modified", value); }

    qint32 OnlineType() const { return GetInteger("OnlineType"); }
    void SetOnlineType(qint32 value) const { SetInteger("OnlineType", value); }
    qint32 OnlineIP() const { return GetInteger("OnlineIP"); }
    void SetOnlineIP(qint32 value) const { SetInteger("OnlineIP", value); }
    // Handled as an ordinary signed 32-bit integer; keeping it within 0 to 65535 is left to the
    // caller.
    qint32 OnlinePort() const { return GetInteger("OnlinePort"); }
    void SetOnlinePort(qint32 value) const { SetInteger("OnlinePort", value); }
    qint32 OnlineFixedIP() const { return GetInteger("OnlineFixedIP"); }
    void SetOnlineFixedIP(qint32 value) const { SetInteger("OnlineFixedIP", value); }
    qint32 OnlineFixedPort() const { return GetInteger("OnlineFixedPort"); }
    void SetOnlineFixedPort(qint32 value) const { SetInteger("OnlineFixedPort", value); }
    // Text has no invalid form, so a missing element causes no conversion error here; the read
    // adds the element.
    QString OnlineURL() const { return GetText("OnlineURL"); }
    void SetOnlineURL(const QString &value) const { SetText("OnlineURL", value); }
    qint32 OfflineType() const { return GetInteger("OfflineType"); }
    void SetOfflineType(qint32 value) const { SetInteger("OfflineType", value); }
    qint32 OfflineIP() const { return GetInteger("OfflineIP"); }
    void SetOfflineIP(qint32 value) const { SetInteger("OfflineIP", value); }
    qint32 OfflinePort() const { return GetInteger("OfflinePort"); }
    void SetOfflinePort(qint32 value) const { SetInteger("OfflinePort", value); }
    QString OfflineURL() const { return GetText("OfflineURL"); }
    void SetOfflineURL(const QString &value) const { SetText("OfflineURL", value); }
    // Looks only among the direct children of this record, so it is independent of the TTL inside
    // each MX entry.
    qint32 TTL() const { return GetInteger("TTL"); }
    void SetTTL(qint32 value) const { SetInteger("TTL", value); }
    // An absent date raises an error and does not give a null QDateTime, so a new record needs
    // SetLastUpdate before the first read.
    QDateTime LastUpdate() const { return GetDateTime("LastUpdate"); }
    void SetLastUpdate(const QDateTime &value) const { SetDateTime("LastUpdate", value); }
    // This Domain is a child element, unlike the one of TXMLParentType, which is an attribute.
    QString Domain() const { return GetText("Domain"); }
    void SetDomain(const QString &value) const { SetText("Domain", value); }
    bool Authorization() const { return GetBoolean("Authorization"); }
    void SetAuthorization(bool value) const { SetBoolean("Authorization", value); }
    qint32 DnsState() const { return GetInteger("DnsState"); }
    void SetDnsState(qint32 value) const { SetInteger("DnsState", value); }
    // The item name comes from TXMLParentType, so the list counts Parent elements inside Parents.
    TXMLParentsType Parents() const { return TXMLParentsType(ChildNode("Parents")); }
    TXMLChildrenType Children() const { return TXMLChildrenType(ChildNode("Children")); }
    TXMLAsType As() const { return TXMLAsType(ChildNode("As")); }
    TXMLCNamesType CNames() const { return TXMLCNamesType(ChildNode("CNames")); }
    TXMLMXsType MXs() const { return TXMLMXsType(ChildNode("MXs")); }
    QString UserName() const { return GetText("UserName"); }
    void SetUserName(const QString &value) const { SetText("UserName", value); }
    QString Email() const { return GetText("Email"); }
    void SetEmail(const QString &value) const { SetText("Email", value); }
    // The number passes through uninterpreted; any signed 32-bit value is accepted.
    qint32 AccountState() const { return GetInteger("AccountState"); }
    void SetAccountState(qint32 value) const { SetInteger("AccountState", value); }
    QString Question() const { return GetText("Question"); }
    void SetQuestion(const QString &value) const { SetText("Question", value); }
    QString Answer() const { return GetText("Answer"); }
    void SetAnswer(const QString &value) const { SetText("Answer", value); }
    qint32 ClientLanguage() const { return GetInteger("ClientLanguage"); }
    void SetClientLanguage(qint32 value) const { SetInteger("ClientLanguage", value); }
    TXMLChargeLogsType ChargeLogs() const { return TXMLChargeLogsType(ChildNode("ChargeLogs")); }
    qint32 ConnectionType() const { return GetInteger("ConnectionType"); }
    void SetConnectionType(qint32 value) const { SetInteger("ConnectionType", value); }
    // Integer lists have no item type to supply an element name, so it is given here. A Services
    // element with one Service child holding 3 has Count() 1 and Item(0) 3.
    TXMLServicesType Services() const { return TXMLServicesType(ChildNode("Services"), "Service"); }
    QString Description() const { return GetText("Description"); }
    void SetDescription(const QString &value) const { SetText("Description", value); }
    // The items are named Key, not SiteKey. With another literal, existing entries would stay in
    // the tree but no longer be counted or found.
    TXMLSiteKeysType SiteKeys() const { return TXMLSiteKeysType(ChildNode("SiteKeys"), "Key"); }
    TXMLSiteNewsType SiteNews() const { return TXMLSiteNewsType(ChildNode("SiteNews"), "News"); }
    QDateTime HostUpdate() const { return GetDateTime("HostUpdate"); }
    void SetHostUpdate(const QDateTime &value) const { SetDateTime("HostUpdate", value); }
    bool Subscribe() const { return GetBoolean("Subscribe"); }
    void SetSubscribe(bool value) const { SetBoolean("Subscribe", value); }
    TXMLCategoriesType Categories() const
    {
        // Each call returns a new handle on the same element, so an item added through one is
        // counted by another.
        return TXMLCategoriesType(ChildNode("Categories"), "Category");
    }
    // Kept as text, which preserves leading zeros and allows numbers beyond the 32-bit range.
    QString ICQ() const { return GetText("ICQ"); }
    void SetICQ(const QString &value) const { SetText("ICQ", value); }
    QString OICQ() const { return GetText("OICQ"); }
    void SetOICQ(const QString &value) const { SetText("OICQ", value); }
    QString IPN() const { return GetText("IPN"); }
    void SetIPN(const QString &value) const { SetText("IPN", value); }
    // As text this compares character by character, so "10" sorts before "9".
    QString ClientVersion() const { return GetText("ClientVersion"); }
    void SetClientVersion(const QString &value) const { SetText("ClientVersion", value); }
    // Stored apart from ClientLanguage; setting one leaves the other as it was.
    qint32 HostLanguage() const { return GetInteger("HostLanguage"); }
    void SetHostLanguage(qint32 value) const { SetInteger("HostLanguage", value); }
};
