#pragma once

#include <QString>
#include <QStringList>

class AccountStore;
class IZonePublisher;

// Which domain names an account may take: a name belongs to one account, and names the
// operator needs (the free parents, the name servers, the web server, reserved labels) or
// that the world shares (public suffixes) belong to none.
class DomainPolicy
{
public:
    struct Rules
    {
        QStringList freeDomains;
        QStringList nameServers;
        QStringList webNames;
        // First labels under a free parent that no account may take (www, mail, ...).
        QStringList reserved;
    };

    DomainPolicy();
    explicit DomainPolicy(const Rules &rules);

    // Throws QuillonError with the reason when the account (sequence) may not take domain.
    // publisher: when set, also refuses names in or around a zone the service did not make.
    void check(const QString &domain, qint64 sequence, AccountStore &store,
               IZonePublisher *publisher) const;
    // The domain lies under a free parent and so needs no operator's approval.
    bool isUnderFreeParent(const QString &domain) const;

    // In the public suffix list (a top-level domain, co.uk, a hosting provider's shared
    // parent, ...).
    static bool isPublicSuffix(const QString &domain);
    // The operator's web server, the name the configuration tool links to.
    static QStringList defaultWebNames();

private:
    Rules FRules;
};
