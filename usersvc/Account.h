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
    // The address the last NotifyOnline came from, as the service saw it; onlineAddress is the
    // one the client reported.
    QString seenAddress;
    // The domain as the operator approved it; an own domain (outside the free parents) is
    // published only while it equals the account's domain.
    QString approvedDomain;
    // The client address bucket that made the account by an anonymous sign-in.
    QString createdFrom;
    // Raised by every change of what the account publishes; publishedChange is the highest of
    // them whose publication succeeded. While they differ the account's next heartbeat publishes.
    qint64 change = 0;
    qint64 publishedChange = 0;

    bool publicationDue() const { return change != publishedChange; }
};
