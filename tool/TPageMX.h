#pragma once

#include "tool/TPageRecordDialog.h"

// A mail exchanger: the mail server for a name, with its priority.
class TPageMX : public TPageRecordDialog
{
    Q_OBJECT
public:
    TPageMX(IPageNavigator &navigator, QWidget *parent);

protected:
    qint32 ShowRecord(const TXMLUserInfoType &info, int index) override;
    void WriteRecord(const TXMLUserInfoType &info, int index, qint32 ttl) override;
};
