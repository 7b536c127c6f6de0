/*
 * Moves one MX entry between the profile and the shared record dialog, whose base class owns the
 * controls and decides when to show or write.
 */
#include "tool/TPageMX.h"

#include "common/profile/TXMLUserInfoType.h"
#include "ui_TPageRecordDialog.h"

TPageMX::TPageMX(IPageNavigator &navigator, QWidget *parent)
    : TPageRecordDialog(navigator, parent,
                        {"GroupCname", PelloryText::NewMXTitle, PelloryText::MXTitle,
                         "Host or domain", "Mail server", false, true})
{}

qint32 TPageMX::ShowRecord(const TXMLUserInfoType &info, int index)
{
    const TXMLMXType item = info.MXs()[index];
    Form().edtName->setText(item.Name());
    Form().edtHost->setText(item.NameExchange());
    Form().edtPreference->setText(QString::number(item.Preference()));
    // In seconds; the base class converts it to the minutes shown in the list.
    return item.TTL();
}

void TPageMX::WriteRecord(const TXMLUserInfoType &info, int index, qint32 ttl)
{
    // A new record arrives with a negative index, which could not index the list directly.
    const TXMLMXType item = Target(info.MXs(), index);
    item.SetName(Form().edtName->text());
    item.SetNameExchange(Form().edtHost->text());
    item.SetPreference(Preference());
    item.SetTTL(ttl);
}
