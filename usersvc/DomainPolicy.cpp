/*
 * Decides whether an account may hold a domain. check() runs from the cheap tests of form and
 * service rules to the account store and finally the publisher, and the first failing test throws
 * the QuillonError with its reason. Rule names and the checked name are both lower-cased first, as
 * the comparisons are exact.
 */
#include "usersvc/DomainPolicy.h"

#include "common/ProductSettings.h"
#include "common/QuillonError.h"
#include "usersvc/AccessLimits.h"
#include "usersvc/AccountStore.h"
#include "usersvc/DomainName.h"
#include "usersvc/IZonePublisher.h"
#include "usersvc/PublishSettings.h"
#include "usersvc/RequestLog.h"

#include <libpsl.h>

namespace {
[[noreturn]] void refuse(const char *reason)
{
    throw QuillonError(QString::fromLatin1(reason));
}

// name equals other or lies below it.
bool atOrBelow(const QString &name, const QString &other)
{
    // The added dot keeps matches on label borders: "notexample.org" is not below "example.org".
    return name == other || name.endsWith(u'.' + other);
}

// name equals other or one lies below the other.
bool related(const QString &name, const QString &other)
{
    return atOrBelow(name, other) || atOrBelow(other, name);
}

// Loaded on first use and kept for the life of the process. It may be null, in which case
// isPublicSuffix() answers false for every name.
const psl_ctx_t *suffixList()
{
    // The distribution's list when it is newer than the library's own copy.
    static const psl_ctx_t *const list = [] {
        const psl_ctx_t *l = psl_latest(nullptr);
        if (!l)
            l = psl_builtin();
        if (!l)
            RequestLog::note(QStringLiteral("no public suffix list: public suffixes are not "
                                            "refused"));
        return l;
    }();
    return list;
}
} // namespace

DomainPolicy::DomainPolicy()
    : DomainPolicy(Rules{PublishSettings::defaultFreeDomains(),
                         {QStringLiteral("localhost")},
                         defaultWebNames(),
                         AccessLimits::defaultReserved()})
{}

QStringList DomainPolicy::defaultWebNames()
{
    return {QString::fromLatin1(ProductSettings::OperatorWebServer)};
}

DomainPolicy::DomainPolicy(const Rules &rules) : FRules(rules)
{
    // Works on the copy in FRules. The final dot has to go as well, because names that pass
    // DomainName::isValid() never end in one.
    for (QStringList *list :
         {&FRules.freeDomains, &FRules.nameServers, &FRules.webNames, &FRules.reserved})
        for (QString &name : *list) {
            name = name.trimmed().toLower();
            if (name.endsWith(u'.'))
                name.chop(1);
        }
}

bool DomainPolicy::isPublicSuffix(const QString &domain)
{
    const psl_ctx_t *list = suffixList();
    // Without the "*" rule an unlisted top-level name is not a suffix of its own; single
    // labels are refused apart.
    return list && psl_is_public_suffix2(list, domain.toLower().toLatin1().constData(),
                                         PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

bool DomainPolicy::isUnderFreeParent(const QString &domain) const
{
    const QString name = domain.toLower();
    // The free parent itself does not count as being under it.
    for (const QString &parent : FRules.freeDomains)
        if (name.endsWith(u'.' + parent))
            return true;
    return false;
}

void DomainPolicy::check(const QString &domain, qint64 sequence, AccountStore &store,
                         IZonePublisher *publisher) const
{
    if (!DomainName::isValid(domain))
        refuse("Invalid domain name");
    const QString name = domain.toLower();
    if (!name.contains(u'.'))
        refuse("The domain needs at least two labels");
    for (const QString &parent : FRules.freeDomains) {
        // Refuses the parent itself and any name above it: for the parent "dyn.example.org", both
        // that name and "example.org" are refused, while "bob.dyn.example.org" goes on to the
        // reserved labels.
        if (related(parent, name) && !name.endsWith(u'.' + parent))
            refuse("The domain is reserved by the service");
        if (name.endsWith(u'.' + parent)) {
            // The first label below the parent decides, at any depth.
            const QString below = name.left(name.size() - parent.size() - 1);
            if (FRules.reserved.contains(below.section(u'.', -1)))
                refuse("The domain is reserved by the service");
        }
    }
    for (const QStringList *names : {&FRules.nameServers, &FRules.webNames})
        for (const QString &n : *names)
            if (related(n, name))
                refuse("The domain is reserved by the service");
    if (isPublicSuffix(name))
        refuse("The domain is a public suffix");

    const std::optional<Account> same = store.findByDomain(name);
    // A match with the caller's own sequence passes, so an account can keep or resubmit its
    // domain.
    if (same && same->sequence != sequence)
        refuse("The domain is already registered");
    // Looks up each parent in turn: for "a.b.example.org" these are "b.example.org", "example.org"
    // and "org". Parents held by the same account are allowed.
    for (qsizetype dot = name.indexOf(u'.'); dot >= 0; dot = name.indexOf(u'.', dot + 1)) {
        const std::optional<Account> owner = store.findByDomain(name.mid(dot + 1));
        if (owner && owner->sequence != sequence)
            refuse("The domain lies below another account's domain");
    }
    if (store.hasDomainBelow(name, sequence))
        refuse("The domain lies above another account's domain");
    // Without a publisher this last test is skipped.
    if (publisher && publisher->isForeignName(name))
        refuse("The domain touches a zone that the service does not manage");
}
