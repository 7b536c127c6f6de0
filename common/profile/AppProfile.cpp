/*
 * Loads a profile file and wraps its root element, whatever its name, in the typed accessor.
 */
#include "common/profile/AppProfile.h"

#include "common/profile/TXMLDocument.h"

TXMLApplicationType LoadApplication(const QString &fileName)
{
    auto document = TXMLDocument::LoadFromFile(fileName);
    const pugi::xml_node root = document->DocumentElement();
    return TXMLApplicationType(TXMLNode(std::move(document), root));
}
