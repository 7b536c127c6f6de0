#pragma once

#include "usersvc/AccountRecords.h"

#include <functional>

struct Account;

// Puts an account's records where the DNS servers read them.
class IZonePublisher
{
public:
    virtual ~IZonePublisher() = default;
    // Replaces what the account published before; does nothing when that is unchanged.
    // Throws QuillonError when the rows cannot be written.
    virtual void publish(const Account &account, const AccountRecords::ForeignName &foreign) = 0;
    // Takes away everything the account published.
    virtual void withdraw(qint64 sequence) = 0;
    // Runs work, and the publications it makes, as one transaction: many accounts at once
    // cost one commit.
    virtual void batch(const std::function<void()> &work) = 0;
    // A zone that the service did not make is at, above or below the name: the service never
    // writes into it, nor makes a zone that would cut into it.
    virtual bool isForeignName(const QString &name) = 0;
};
