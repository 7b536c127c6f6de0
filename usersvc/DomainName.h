#pragma once

#include <QString>

class DomainName
{
public:
    // Labels of letters, digits and inner hyphens, 1-63 characters each, 253 in all.
    static bool isValid(const QString &domain);
};
