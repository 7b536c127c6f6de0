#pragma once

#include "common/profile/TXMLListBase.h"

// A list whose items hold an integer as their own text.
class TXMLIntegerList : public TXMLListBase
{
public:
    TXMLIntegerList() = default;
    TXMLIntegerList(const TXMLNode &list, const char *itemName) : TXMLListBase(list, itemName) {}

    qint32 Item(int index) const;
    qint32 operator[](int index) const { return Item(index); }
    void SetItem(int index, qint32 value) const;
    // Both return the index of the new item.
    int Add(qint32 value) const;
    int Insert(int index, qint32 value) const;
};

using TXMLServicesType = TXMLIntegerList;
using TXMLCategoriesType = TXMLIntegerList;
