#pragma once

#include "usersvc/Account.h"

#include <QString>

// The account's UserInfo document: what the client stores, with the service's own values laid
// over it when read back.
class UserInfoDocument
{
public:
    struct Submitted
    {
        bool hasDomain = false;
        QString domain;
        bool hasEmail = false;
        QString email;
        bool hasUserName = false;
        QString userName;
        // The document as it will be stored: security items emptied.
        QString document;
    };

    // Throws QuillonError for text that is not a well-formed document or carries a DTD.
    static Submitted parse(const QString &text);
    // The document sent to the client: stored content, service values, an empty Answer.
    static QString render(const Account &account);
    // Regional short date and long time, the time left out at midnight.
    static QString formatDateTime(qint64 secsSinceEpoch);
};
