#pragma once

#include "tool/TPageRecordDialog.h"

// An alias: a name that stands for another host name.
class TPageCname : public TPageRecordDialog
{
    Q_OBJECT
public:
    TPageCname(IPageNavigator &navigator, QWidget *parent);

protected:
    qint32 ShowRecord(const TXMLUserInfoType &info, int index) override;
    void WriteRecord(const TXMLUserInfoType &info, int index, qint32 ttl) override;
};
