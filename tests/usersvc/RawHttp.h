#pragma once

#include <QByteArray>

// One HTTP exchange written by hand, for requests no well-behaved client would send.
struct RawReply
{
    int status = 0; // 0: the connection closed without a status line
    QByteArray body;
};

RawReply rawExchange(quint16 port, const QByteArray &request);
RawReply rawPost(quint16 port, const QByteArray &body,
                 const QByteArray &path = "/services/UserSoapSvc.dll/soap/IUserOperation");
