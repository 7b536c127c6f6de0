#include "TPageCname.h"

#include "TXMLUserInfoType.h"
#include "ui_TPageRecordDialog.h"

TPageCname::TPageCname(TPageHost &host, QWidget *parent)
    : TPageRecordDialog(host, parent,
                        {"GroupCname", PelloryText::NewAliasTitle, PelloryText::AliasTitle, "Alias",
                         "Host Name", false, false})
{}

qint32 TPageCname::ShowRecord(const TXMLUserInfoType &info, int index)
{
    const TXMLCNameType item = info.CNames()[index];
    Form().edtName->setText(item.Name());
    Form().edtHost->setText(item.Host());
    return item.TTL();
}

void TPageCname::WriteRecord(const TXMLUserInfoType &info, int index, qint32 ttl)
{
    const TXMLCNameType item = Target(info.CNames(), index);
    item.SetName(Form().edtName->text());
    item.SetHost(Form().edtHost->text());
    item.SetTTL(ttl);
}
