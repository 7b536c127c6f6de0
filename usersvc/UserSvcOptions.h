#pragma once

#include "usersvc/AccessOptions.h"
#include "usersvc/ConnectionLimits.h"
#include "usersvc/PublishSettings.h"
#include "usersvc/QueuedMailer.h"
#include "usersvc/ServiceLimits.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

// The command line of quillon-usersvc: serving, or adding one account.
struct UserSvcOptions
{
    enum class Mode
    {
        Serve,
        AddAccount,
        ApproveDomain,
        RevokeDomain
    };

    Mode mode = Mode::Serve;
    QHostAddress host;
    quint16 port = 0;
    QString db;
    QString outbox;
    QString smtp;
    QString mailFrom;
    QString portFile;
    bool quiet = false;
    PublishSettings publish;
    // The web side of the online and offline choices; a null host when it is off.
    QHostAddress webHost;
    quint16 webPort = 0;
    ServiceLimits limits;
    AccessOptions access;
    MailRetry mailRetry;
    // For both the SOAP and the web side.
    ConnectionLimits connections;
    // False when --max-connections is left to its default, which then yields to the file limit.
    bool connectionsCapGiven = false;
    QString domain;
    QString email;
    QString name;
    QString question;
    QString answer;

    // Throws QuillonError with a usage message.
    static UserSvcOptions parse(const QStringList &arguments);
};
