/*
 * Stores 32-bit integers as the text of list items: the base list finds or creates the item and
 * TXMLValueForms converts between number and text.
 */
#include "common/profile/TXMLIntegerList.h"

#include "common/QuillonError.h"
#include "common/profile/ProfileTree.h"
#include "common/profile/TXMLValueForms.h"

qint32 TXMLIntegerList::Item(int index) const
{
    // A bad index raises its own error in ItemNode, so the error below concerns only the content
    // of an existing item.
    const QString text = ProfileTree::ElementText(ItemNode(index));
    const std::optional<qint32> value = TXMLValueForms::ParseInteger(text);
    if (!value)
        throw QuillonError(
            QStringLiteral("Item %1 of %2 holds \"%3\", which is not an integer in the signed "
                           "32-bit range")
                .arg(index)
                .arg(NodeName(), text.left(40)));
    return *value;
}

void TXMLIntegerList::SetItem(int index, qint32 value) const
{
    ProfileTree::SetElementText(ItemNode(index), TXMLValueForms::FormatInteger(value));
}

int TXMLIntegerList::Add(qint32 value) const
{
    ProfileTree::SetElementText(AddItemNode(), TXMLValueForms::FormatInteger(value));
    // With three items beforehand, Count() is now 4 and the new index is 3.
    return Count() - 1;
}

int TXMLIntegerList::Insert(int index, qint32 value) const
{
    ProfileTree::SetElementText(InsertItemNode(index), TXMLValueForms::FormatInteger(value));
    return index;
}
