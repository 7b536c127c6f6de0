/*
 * Works directly on pugixml trees for the profile classes: looks up children, reads and replaces
 * an element's direct text, removes elements and prints subtrees. Plain text and CDATA both count
 * as text. Child elements and comments are passed over when text is read and kept when it is
 * replaced.
 */
#include "common/profile/ProfileTree.h"

#include <cstring>

namespace ProfileTree {

namespace {

bool IsText(const pugi::xml_node &node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool IsBlank(const char *text)
{
    for (; *text; ++text) {
        if (!std::strchr(" \t\r\n", *text))
            return false;
    }
    return true;
}

} // namespace

bool IsNamed(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

pugi::xml_node FindChildElement(const pugi::xml_node &parent, const char *name)
{
    // Looks at direct children only; the first match wins, and no match gives a null node.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (IsNamed(child, name))
            return child;
    }
    return {};
}

QString ElementText(const pugi::xml_node &element)
{
    const pugi::xml_node first = element.first_child();
    if (!first)
        return {};
    if (IsText(first) && !first.next_sibling())
        return QString::fromUtf8(first.value());
    QByteArray text;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (IsText(child))
            text.append(child.value());
    }
    return QString::fromUtf8(text);
}

void SetElementText(pugi::xml_node element, const QString &value)
{
    pugi::xml_node child = element.first_child();
    while (child) {
        // Fetched before the removal, because a removed node has no sibling left to follow.
        const pugi::xml_node next = child.next_sibling();
        if (IsText(child))
            element.remove_child(child);
        child = next;
    }
    // An empty value leaves no text node; other text goes ahead of the remaining children.
    if (!value.isEmpty())
        element.prepend_child(pugi::node_pcdata).set_value(value.toUtf8().constData());
}

void RemoveElement(pugi::xml_node element)
{
    pugi::xml_node parent = element.parent();
    const pugi::xml_node before = element.previous_sibling();
    // Only whitespace is dropped; real text before the element stays.
    if (before.type() == pugi::node_pcdata && IsBlank(before.value()))
        parent.remove_child(before);
    parent.remove_child(element);
}

QByteArray PrintUtf8(const pugi::xml_node &node)
{
    QByteArray text;
    TByteArrayWriter writer(text);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return text;
}

} // namespace ProfileTree
