#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Wire names shared by the client and the reference service.
inline constexpr char16_t UserSoapTypeNs[] = u"urn:UserSoapType";
inline constexpr char16_t UserOperationNs[] = u"urn:UserSoapFace-IUserOperation";

// Sent as its identifier text, typed urn:UserSoapType:TSecuProps.
enum class TSecuProps
{
    spEmail = 0,
    spQuestion = 1,
    spAnswer = 2,
};

QString SecuPropsToText(TSecuProps value);
std::optional<TSecuProps> SecuPropsFromText(const QString &text);

using TMultiString = QStringList;
using TMultiInt32 = QList<qint32>;

// The service's own account record. No operation the client calls carries these; they are
// declared so both sides agree on the type names.
struct TParent
{
    qint32 Sequence = 0;
    QString ParentDomain;
    qint32 Token = 0;
};

struct TChild
{
    QString Name;
    qint32 Ttl = 0;
    qint32 Sequence = 0;
    QString ChildDomain;
    qint32 Token = 0;
};

struct TA
{
    QString Name;
    qint32 Ttl = 0;
    quint32 IpAddress = 0;
};

struct TCname
{
    QString Name;
    qint32 Ttl = 0;
    QString NameHost;
};

struct TMX
{
    QString Name;
    qint32 Ttl = 0;
    QString NameExchange;
    qint32 Preference = 0;
};

struct TChargeLog
{
    float Sum = 0;
    qint32 CurrencyType = 0;
    QDateTime ChargeStamp;
};

using TParents = QList<TParent>;
using TChildren = QList<TChild>;
using TAs = QList<TA>;
using TCnames = QList<TCname>;
using TMXs = QList<TMX>;
using TChargeLogs = QList<TChargeLog>;

struct TUserInfo
{
    qint32 OnlineType = 0;
    quint32 OnlineIP = 0;
    qint32 OnlinePort = 0;
    qint32 OfflineType = 0;
    quint32 OfflineIP = 0;
    qint32 OfflinePort = 0;
    QString Url;
    qint32 Ttl = 0;
    QDateTime LastUpdate;
    QString Domain;
    TParents Parents;
    TChildren Children;
    bool Authorization = false;
    TAs RRAs;
    TCnames Cnames;
    TMXs MXs;
    qint32 DnsState = 0;
    QString UserName;
    QString Email;
    TChargeLogs ChargeLogs;
    qint32 AccountState = 0;
    QString Question;
    qint32 ClientLanguage = 0;
    qint32 ConnectionType = 0;
    TMultiInt32 Services;
    QString Description;
    TMultiString SiteKeys;
    TMultiString SiteNews;
    QDateTime HostUpdate;
    bool Subscribe = false;
    TMultiInt32 Category;
    QString ICQ;
    QString OICQ;
    QString IPN;
    QString ClientVersion;
    qint32 HostLanguage = 0;
};

using TUserInfos = QList<TUserInfo>;

// The fault the service raises; only Message reaches the caller.
struct EServerObject
{
    QString Source;
    qint32 ErrorCode = 0;
    QString Message;
};
