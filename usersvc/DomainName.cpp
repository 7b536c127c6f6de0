/*
 * Checks the form of a domain name, label by label, in ASCII only. A single label passes; callers
 * that need a dot must check for it themselves.
 */
#include "usersvc/DomainName.h"

#include <QStringList>

namespace {
bool isLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isValidLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63)
        return false;
    // A leading digit is allowed, as host names have allowed since RFC 1123.
    if (!isLetterOrDigit(label.front()) || !isLetterOrDigit(label.back()))
        return false;
    for (QChar c : label)
        if (!isLetterOrDigit(c) && c != u'-')
            return false;
    return true;
}
} // namespace

bool DomainName::isValid(const QString &domain)
{
    if (domain.isEmpty() || domain.size() > 253)
        return false;
    // split() keeps empty parts, so "a..b" and a name with a trailing dot are refused through
    // their empty label.
    for (QStringView label : QStringView(domain).split(u'.'))
        if (!isValidLabel(label))
            return false;
    return true;
}
