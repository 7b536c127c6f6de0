/*
 * Treats the children of one element that bear a given name as an indexed list. No count or
 * position is cached: lookups walk the siblings anew, so an index held by a caller may denote
 * another item after an insertion or deletion.
 */
#include "common/profile/TXMLListBase.h"

#include "common/QuillonError.h"
#include "common/profile/ProfileTree.h"

TXMLListBase::TXMLListBase(const TXMLNode &list, const char *itemName)
    : TXMLNode(list), FItemName(itemName)
{}

int TXMLListBase::Count() const
{
    RequireNode();
    int count = 0;
    for (pugi::xml_node child = FNode.first_child(); child; child = child.next_sibling()) {
        if (ProfileTree::IsNamed(child, FItemName))
            ++count;
    }
    return count;
}

void TXMLListBase::Delete(int index) const
{
    ProfileTree::RemoveElement(ItemNode(index));
}

pugi::xml_node TXMLListBase::ItemNode(int index) const
{
    RequireNode();
    if (index >= 0) {
        int position = 0;
        for (pugi::xml_node child = FNode.first_child(); child; child = child.next_sibling()) {
            // The test short-circuits, so position advances only on matching children: with Key,
            // Other, Key, index 1 returns the third child.
            if (ProfileTree::IsNamed(child, FItemName) && position++ == index)
                return child;
        }
    }
    throw QuillonError(QStringLiteral("%1 has no item at index %2; it holds %3")
                           .arg(NodeName())
                           .arg(index)
                           .arg(Count()));
}

std::vector<pugi::xml_node> TXMLListBase::ItemNodes() const
{
    RequireNode();
    std::vector<pugi::xml_node> nodes;
    for (pugi::xml_node child = FNode.first_child(); child; child = child.next_sibling()) {
        if (ProfileTree::IsNamed(child, FItemName))
            nodes.push_back(child);
    }
    return nodes;
}

pugi::xml_node TXMLListBase::AddItemNode() const
{
    RequireNode();
    return FNode.append_child(FItemName);
}

pugi::xml_node TXMLListBase::InsertItemNode(int index) const
{
    RequireNode();
    // No item exists at this index to insert before, so it has to be handled apart; in an empty
    // list only 0 gets through.
    if (index == Count())
        return AddItemNode();
    return FNode.insert_child_before(FItemName, ItemNode(index));
}
