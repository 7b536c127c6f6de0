#pragma once

#include <QByteArray>
#include <optional>

struct Account;

// What the web side answers for an account's domain: a redirect, the offline page or the
// user's detail page, by the choice that applies while the account is online or offline.
class DomainWebPage
{
public:
    struct Response
    {
        int status = 404;
        // The redirect target, encoded; empty unless the status is 302.
        QByteArray location;
        QByteArray html;
    };

    static Response answer(const std::optional<Account> &account);
    // The redirect address with "<Online IP>" replaced; empty when it is no usable address.
    static QByteArray redirectTarget(const QString &stored, const QString &onlineAddress);

private:
    static Response notFound();
    static Response offlinePage(const Account &account);
    static Response detailPage(const Account &account, const QString &description);
};
