#pragma once

#include <QList>
#include <QString>

// What an account's UserInfo document says about its DNS: the online and offline choices, the
// domain's time to live and the host, alias and mail exchanger records.
struct DnsSettings
{
    struct Host
    {
        QString name;
        int ttl = 0;
        qint32 address = 0;
    };
    struct Alias
    {
        QString name;
        int ttl = 0;
        QString target;
    };
    struct MailExchanger
    {
        QString name;
        int ttl = 0;
        QString exchange;
        int preference = 10;
    };

    int onlineType = 11;
    qint32 onlineFixedIP = 0;
    QString onlineURL;
    int offlineType = 23;
    qint32 offlineIP = 0;
    QString offlineURL;
    int ttl = 300;
    QString description;
    QList<Host> hosts;
    QList<Alias> aliases;
    QList<MailExchanger> exchangers;

    // An empty or unreadable document gives the values a new account starts with.
    static DnsSettings fromDocument(const QString &userInfo);
};
