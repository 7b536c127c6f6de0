/*
 * Adds a chosen domain to the profile's parent list; the base class runs the lookup on the
 * controls given to Bind and leaves the storing to WriteEntry.
 */
#include "tool/TPageParent.h"

#include "common/profile/TXMLUserInfoType.h"
#include "ui_TPageParent.h"

namespace {
// A new parent counts as active.
constexpr qint32 ParentToken = 0;
} // namespace

TPageParent::TPageParent(IPageNavigator &navigator, QWidget *parent)
    : TPageDomainLookup(navigator, parent), ui(std::make_unique<Ui::TPageParent>())
{
    ui->setupUi(this);
    // Must follow setupUi, which creates these controls.
    Bind({ui->edtDomain, ui->lstDomains, ui->chkListMatched, ui->btnOK, ui->btnCancel, true});
}

TPageParent::~TPageParent() = default;

void TPageParent::Refresh()
{
    TBaseFrame::Refresh();
    const TFilling filling(*this);
    ClearLookup();
    ui->edtDomain->clear();
    // The domain field has just been emptied, so there is nothing to confirm yet.
    ui->btnOK->setEnabled(false);
    ui->edtDomain->setFocus();
}

void TPageParent::WriteEntry(const TXMLUserInfoType &info, const QString &domain, qint32 sequence)
{
    const TXMLParentType item = info.Parents().Add();
    item.SetSequence(sequence);
    item.SetDomain(domain);
    item.SetToken(ParentToken);
}
