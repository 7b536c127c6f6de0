/*
 * Keeps plain strings as the text of list items, with the base list doing the lookup and creation.
 */
#include "common/profile/TXMLTextList.h"

#include "common/profile/ProfileTree.h"

QString TXMLTextList::Item(int index) const
{
    return ProfileTree::ElementText(ItemNode(index));
}

void TXMLTextList::SetItem(int index, const QString &value) const
{
    ProfileTree::SetElementText(ItemNode(index), value);
}

int TXMLTextList::Add(const QString &value) const
{
    // The item exists in the tree before its text is set.
    ProfileTree::SetElementText(AddItemNode(), value);
    return Count() - 1;
}

int TXMLTextList::Insert(int index, const QString &value) const
{
    ProfileTree::SetElementText(InsertItemNode(index), value);
    return index;
}
