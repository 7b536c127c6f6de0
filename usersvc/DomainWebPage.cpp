/*
 * Turns an account, or its absence, into a complete answer of status, redirect target and HTML,
 * without touching network or database itself. The entry point reads the DNS settings from the
 * account's user document, takes the online or offline choice by the account's current state and
 * dispatches on that number. User text is escaped on its way into the templates, but the body
 * handed to the page builder is markup, so its caller must have escaped the values in it.
 */
#include "usersvc/DomainWebPage.h"

#include "usersvc/Account.h"
#include "usersvc/DnsSettings.h"
#include "usersvc/UserInfoDocument.h"

#include <QUrl>

namespace {
QByteArray page(const QString &title, const QString &body)
{
    // The two-argument arg() fills both places in one pass, so a %1 or %2 inside a user's text
    // stays text; chained calls would substitute into it.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head>\n<body>\n%2</body></html>\n")
        .arg(title.toHtmlEscaped(), body)
        .toUtf8();
}

QString row(const QString &label, const QString &value)
{
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
        .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}
} // namespace

DomainWebPage::Response DomainWebPage::notFound()
{
    return {404, {}, page(QStringLiteral("Not found"), QStringLiteral("<p>Not found</p>\n"))};
}

DomainWebPage::Response DomainWebPage::offlinePage(const Account &a)
{
    return {
        200,
        {},
        page(a.domain,
             QStringLiteral("<h1>%1</h1>\n<p>I'm offline</p>\n").arg(a.domain.toHtmlEscaped()))};
}

DomainWebPage::Response DomainWebPage::detailPage(const Account &a, const QString &description)
{
    // Only what the owner shows the world: never the key, mail address, question or answer.
    QString table = row(QStringLiteral("Domain"), a.domain);
    if (!a.userName.isEmpty())
        table += row(QStringLiteral("Name"), a.userName);
    if (!description.isEmpty())
        table += row(QStringLiteral("About"), description);
    table += row(QStringLiteral("State"),
                 a.online ? QStringLiteral("Online") : QStringLiteral("Offline"));
    if (a.lastReport > 0)
        table += row(QStringLiteral("Last seen"), UserInfoDocument::formatDateTime(a.lastReport));
    return {200,
            {},
            page(a.domain, QStringLiteral("<h1>%1</h1>\n<table>\n%2</table>\n")
                               .arg(a.domain.toHtmlEscaped(), table))};
}

QByteArray DomainWebPage::redirectTarget(const QString &stored, const QString &onlineAddress)
{
    QString text = stored.trimmed();
    // Must come before parsing, as strict mode takes no angle brackets. Where the placeholder is
    // the host and the online address is empty, the host ends up empty and the target is refused
    // below.
    text.replace(QStringLiteral("<Online IP>"), onlineAddress, Qt::CaseInsensitive);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The list of schemes keeps javascript: and the like out of the Location header and the link;
    // a text without a scheme is refused too.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != u"http" && scheme != u"https" && scheme != u"ftp"))
        return QByteArray();
    return url.toEncoded();
}

DomainWebPage::Response DomainWebPage::answer(const std::optional<Account> &account)
{
    if (!account)
        return notFound();
    const Account &a = *account;
    const DnsSettings dns = DnsSettings::fromDocument(a.userInfo);
    const int choice = a.online ? dns.onlineType : dns.offlineType;
    switch (choice) {
    case 13:
    case 22: {
        // The number, not the online flag, selects the URL: 13 takes onlineURL, 22 takes
        // offlineURL.
        const QByteArray target =
            redirectTarget(choice == 13 ? dns.onlineURL : dns.offlineURL, a.onlineAddress);
        if (target.isEmpty())
            return notFound();
        return {302, target,
                page(a.domain, QStringLiteral("<p><a href=\"%1\">%1</a></p>\n")
                                   .arg(QString::fromUtf8(target).toHtmlEscaped()))};
    }
    case 23:
        return offlinePage(a);
    case 14:
    case 24:
        return detailPage(a, dns.description);
    }
    // The domain points at an address of its own; nothing of it is served here.
    return notFound();
}
