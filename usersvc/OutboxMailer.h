#pragma once

#include "usersvc/IMailer.h"

#include <QString>

// One message file per mail in a private folder, each written whole or not at all.
class OutboxMailer : public IMailer
{
public:
    // Creates the folder with mode 0700 when missing.
    explicit OutboxMailer(const QString &folder);
    void send(const MailMessage &message) override;

private:
    QString FFolder;
};
