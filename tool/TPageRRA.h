#pragma once

#include "tool/TPageRecordDialog.h"

// A host record: a name and its IPv4 address.
class TPageRRA : public TPageRecordDialog
{
    Q_OBJECT
public:
    TPageRRA(IPageNavigator &navigator, QWidget *parent);

protected:
    qint32 ShowRecord(const TXMLUserInfoType &info, int index) override;
    void WriteRecord(const TXMLUserInfoType &info, int index, qint32 ttl) override;
};
