#pragma once

#include <QString>

struct Account
{
    qint64 sequence = 0;
    QString secret;
    QString domain;
    QString email;
    QString userName;
    QString question;
    QString answer;
    // The stored UserInfo document; empty until the client first sends one.
    QString userInfo;
    int language = 0;
    QString onlineAddress;
    int onlinePort = 0;
    qint64 lastReport = 0;
    bool online = false;
    // Created by an empty-key sign-in and its key not yet delivered.
    bool keyPending = false;
    qint64 created = 0;
};
