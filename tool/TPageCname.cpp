/*
 * Supplies the alias part of a record dialog: ShowRecord puts the name and host into the form and
 * hands back the TTL, and WriteRecord stores all three.
 */
#include "tool/TPageCname.h"

#include "common/profile/TXMLUserInfoType.h"
#include "ui_TPageRecordDialog.h"

TPageCname::TPageCname(IPageNavigator &navigator, QWidget *parent)
    : TPageRecordDialog(navigator, parent,
                        {"GroupCname", PelloryText::NewAliasTitle, PelloryText::AliasTitle, "Alias",
                         "Host Name", false, false})
{}

qint32 TPageCname::ShowRecord(const TXMLUserInfoType &info, int index)
{
    // The index is used as it comes, so it must be a position in CNames().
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
