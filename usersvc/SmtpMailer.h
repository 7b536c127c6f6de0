#pragma once

#include "usersvc/IMailer.h"

#include <QString>
#include <atomic>

// Hands each mail to an SMTP relay (smtp:// or smtps:// address).
class SmtpMailer : public IMailer
{
public:
    explicit SmtpMailer(const QString &relayUrl);
    void send(const MailMessage &message) override;
    void cancel() override { FCancelled = true; }

private:
    QString FRelayUrl;
    std::atomic<bool> FCancelled{false};
};
