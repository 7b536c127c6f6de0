#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct MailMessage
{
    QString from;
    QString to;
    QString subject;
    QString body;
    QDateTime date;

    // RFC 5322 text with CRLF line ends, UTF-8 body.
    QByteArray toRfc5322() const;
};
