/*
 * Loads profile XML from a file or a string and returns its root element wrapped in a typed node,
 * which takes over the document pointer.
 */
#include "common/profile/UserProfile.h"

#include "common/profile/TXMLDocument.h"

namespace {

TXMLNode ParseFragment(const QString &text)
{
    auto document = TXMLDocument::LoadFromText(text);
    // Fetched before the document pointer is moved into the node, since it cannot be used here
    // afterwards.
    const pugi::xml_node root = document->DocumentElement();
    return {std::move(document), root};
}

} // namespace

TXMLUsersType LoadUsers(const QString &fileName)
{
    auto document = TXMLDocument::LoadFromFile(fileName);
    const pugi::xml_node root = document->DocumentElement();
    return TXMLUsersType(TXMLNode(std::move(document), root));
}

TXMLUserInfoType ParseUserInfo(const QString &text)
{
    return TXMLUserInfoType(ParseFragment(text));
}

TXMLLocalSettingType ParseLocalSetting(const QString &text)
{
    return TXMLLocalSettingType(ParseFragment(text));
}
