/*
 * Builds the full text of a mail: headers, an empty line, then the body, with user text passed
 * through one helper for headers and another for the body. Each call draws a new random
 * Message-ID, so calling it twice for one mail gives two different texts.
 */
#include "usersvc/MailMessage.h"

#include <QRandomGenerator>

namespace {
// Header values never carry a line break, so a field cannot smuggle in another header.
QByteArray headerText(const QString &value)
{
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    bool ascii = true;
    for (QChar c : flat)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        return flat.toLatin1();
    return "=?UTF-8?B?" + flat.toUtf8().toBase64() + "?=";
}

QByteArray bodyText(const QString &body)
{
    QString text = body;
    // All line ends become \n first, so that the later step cannot double a \r: "a\r\nb\rc" turns
    // into "a\nb\nc" and leaves as "a\r\nb\r\nc\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QByteArray out = text.toUtf8();
    out.replace("\n", "\r\n");
    if (!out.endsWith("\r\n"))
        out.append("\r\n");
    return out;
}
} // namespace

QByteArray MailMessage::toRfc5322() const
{
    const QByteArray domain = from.contains(u'@') ? from.section(u'@', -1).toLatin1() : "localhost";
    const QByteArray id =
        QByteArray::number(QRandomGenerator::system()->generate64(), 36) + '@' + domain;
    QByteArray out;
    out += "From: " + headerText(from) + "\r\n";
    out += "To: " + headerText(to) + "\r\n";
    out += "Subject: " + headerText(subject) + "\r\n";
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "Message-ID: <" + id + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "\r\n";
    out += bodyText(body);
    return out;
}
