#pragma once

#include "usersvc/MailMessage.h"

class IMailer
{
public:
    virtual ~IMailer() = default;
    // Throws QuillonError when the message cannot be handed on.
    virtual void send(const MailMessage &message) = 0;
    // Asks a send running on another thread to give up soon; from any thread.
    virtual void cancel() {}
};
