#pragma once

#include "IMailer.h"

#include <QString>

// Hands each mail to an SMTP relay (smtp:// or smtps:// address).
class SmtpMailer : public IMailer
{
public:
    explicit SmtpMailer(const QString &relayUrl);
    void send(const MailMessage &message) override;

private:
    QString FRelayUrl;
};
