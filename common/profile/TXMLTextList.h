#pragma once

#include "common/profile/TXMLListBase.h"

// A list whose items hold a text as their own text.
class TXMLTextList : public TXMLListBase
{
public:
    TXMLTextList() = default;
    TXMLTextList(const TXMLNode &list, const char *itemName) : TXMLListBase(list, itemName) {}

    QString Item(int index) const;
    QString operator[](int index) const { return Item(index); }
    void SetItem(int index, const QString &value) const;
    // Both return the index of the new item.
    int Add(const QString &value) const;
    int Insert(int index, const QString &value) const;
};

using TXMLSiteKeysType = TXMLTextList;
using TXMLSiteNewsType = TXMLTextList;
using TXMLHostsType = TXMLTextList;
