/*
 * Moves one host record between the profile and the shared record dialog, which is set up with an
 * address field and no preference.
 */
#include "tool/TPageRRA.h"

#include "common/profile/TXMLUserInfoType.h"
#include "ui_TPageRecordDialog.h"

TPageRRA::TPageRRA(IPageNavigator &navigator, QWidget *parent)
    : TPageRecordDialog(navigator, parent,
                        {"GroupHost", PelloryText::NewHostTitle, PelloryText::HostTitle,
                         "Host Name", "IP Address", true, false})
{}

qint32 TPageRRA::ShowRecord(const TXMLUserInfoType &info, int index)
{
    const TXMLAType item = info.As()[index];
    Form().edtName->setText(item.Name());
    // The signed stored value keeps its bits in the cast; WriteRecord casts it back.
    Form().edtIP->SetIPAddress(quint32(item.IPv4()));
    return item.TTL();
}

void TPageRRA::WriteRecord(const TXMLUserInfoType &info, int index, qint32 ttl)
{
    // A negative index means a new record.
    const TXMLAType item = Target(info.As(), index);
    item.SetName(Form().edtName->text());
    item.SetIPv4(qint32(Form().edtIP->IPAddress()));
    item.SetTTL(ttl);
}
