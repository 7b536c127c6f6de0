#pragma once

#include <QString>
#include <QStringList>

// The sound of a click on a page button or a tab, a file beside the programs.
inline const QString ClickSound = QStringLiteral("Click.wav");

// The parts of a domain name under one of the free parent domains.
struct TDNPart
{
    QString NodePart;
    QString DomainPart;
};

// The free parent domains, in order.
const QStringList &FreeDomains();

// True when domain lies under one of freeDomains (the first that matches decides): a "." must
// stand in front of the parent's name. parts gets the label in front of that "." and the parent.
bool SplitDomainName(const QString &domain, TDNPart &parts);
bool SplitDomainName(const QString &domain, TDNPart &parts, const QStringList &freeDomains);

// Opens an address in the user's browser or a file with its program; the result is not examined.
void ShellOpen(const QString &target);
