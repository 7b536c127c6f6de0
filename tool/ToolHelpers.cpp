/*
 * Splits names under the free parent domains, whose list is built once from ProductSettings, and
 * opens addresses or files through the desktop.
 */
#include "tool/ToolHelpers.h"

#include "common/ProductSettings.h"

#include <QDesktopServices>
#include <QUrl>

const QStringList &FreeDomains()
{
    static const QStringList domains = [] {
        QStringList list;
        for (const char *name : ProductSettings::FreeDomains)
            list.append(QString::fromLatin1(name));
        return list;
    }();
    return domains;
}

bool SplitDomainName(const QString &domain, TDNPart &parts)
{
    return SplitDomainName(domain, parts, FreeDomains());
}

bool SplitDomainName(const QString &domain, TDNPart &parts, const QStringList &freeDomains)
{
    parts = {};
    for (const QString &parent : freeDomains) {
        if (parent.size() >= domain.size() || !domain.endsWith(parent))
            continue;
        // For alice.example.org under example.org this is 17 - 11 - 1 = 5, the dot; badexample.org
        // gives 2, a letter, and is passed over. The size test above keeps it from going below 0.
        const qsizetype dot = domain.size() - parent.size() - 1;
        if (domain.at(dot) != u'.')
            continue;
        parts.NodePart = domain.left(dot);
        parts.DomainPart = parent;
        return true;
    }
    return false;
}

void ShellOpen(const QString &target)
{
    const QUrl url = QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}
