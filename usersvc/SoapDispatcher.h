#pragma once

#include "usersvc/SoapCall.h"
#include <QByteArray>

#include <QString>

class UserServiceCore;

// Turns one request body into one reply: the operation's response or a fault.
class SoapDispatcher
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
    };

    explicit SoapDispatcher(UserServiceCore &core);
    // The client's address feeds the throttles of wrong keys and answers.
    Reply dispatch(const QByteArray &body, const QString &clientAddress = QString());

private:
    QByteArray invoke(const SoapCall &call);

    UserServiceCore &FCore;
};
