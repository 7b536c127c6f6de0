#pragma once

#include "MailMessage.h"

class IMailer
{
public:
    virtual ~IMailer() = default;
    // Throws QuillonError when the message cannot be handed on.
    virtual void send(const MailMessage &message) = 0;
};
