#include "usersvc/PublishSettings.h"

#include "common/ProductSettings.h"

QStringList PublishSettings::defaultFreeDomains()
{
    // The parents that the configuration tool offers for a free name.
    QStringList names;
    for (const char *name : ProductSettings::FreeDomains)
        names.append(QString::fromLatin1(name));
    return names;
}
