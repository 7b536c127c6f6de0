#pragma once

#include <QByteArray>
#include <QHostAddress>

// One HTTP exchange written by hand, for requests no well-behaved client would send.
struct RawReply
{
    int status = 0; // 0: the connection closed without a status line
    QByteArray body;
    QByteArray head;

    // The value of a header of the reply, empty when it has none.
    QByteArray header(const QByteArray &name) const;
};

// from: the loopback address to send from, any when null.
RawReply rawExchange(quint16 port, const QByteArray &request, const QHostAddress &from = {});
RawReply rawPost(quint16 port, const QByteArray &body,
                 const QByteArray &path = "/services/UserSoapSvc.dll/soap/IUserOperation",
                 const QHostAddress &from = {});
