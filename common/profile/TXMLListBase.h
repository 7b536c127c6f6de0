#pragma once

#include "common/profile/TXMLNode.h"

#include <vector>

// A list element whose items are its child elements with one name; other children are kept
// but take no part in counting or indexing.
class TXMLListBase : public TXMLNode
{
public:
    int Count() const;
    // Removes the item at index and the layout whitespace just before it.
    void Delete(int index) const;

protected:
    TXMLListBase() = default;
    TXMLListBase(const TXMLNode &list, const char *itemName);

    pugi::xml_node ItemNode(int index) const;
    // All items in one pass; indexing each in turn costs a walk from the start every time.
    std::vector<pugi::xml_node> ItemNodes() const;
    pugi::xml_node AddItemNode() const;
    // index may equal Count(), which appends.
    pugi::xml_node InsertItemNode(int index) const;

    const char *FItemName = "";
};

// A list of typed elements; Item types name their element in ItemName.
template <class TItem> class TXMLElementList : public TXMLListBase
{
public:
    TXMLElementList() : TXMLListBase(TXMLNode(), TItem::ItemName) {}
    explicit TXMLElementList(const TXMLNode &list) : TXMLListBase(list, TItem::ItemName) {}

    TItem Item(int index) const { return Wrap(ItemNode(index)); }
    TItem operator[](int index) const { return Item(index); }
    TItem Add() const { return Wrap(AddItemNode()); }
    TItem Insert(int index) const { return Wrap(InsertItemNode(index)); }
    std::vector<TItem> Items() const
    {
        std::vector<TItem> items;
        for (const pugi::xml_node &node : ItemNodes())
            items.push_back(Wrap(node));
        return items;
    }

private:
    TItem Wrap(pugi::xml_node node) const { return TItem(TXMLNode(FDocument, node)); }
};
