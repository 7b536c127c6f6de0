/*
 * Fills the form for one child entry and writes it back into the user's data. FIndex picks the
 * mode in both directions: below 0 means a new entry, otherwise it is a position in Children(), so
 * it must be set before Refresh. The lookup controls are handed to the base class through Bind,
 * and WriteEntry receives the domain and sequence from its caller.
 */
#include "tool/TPageChild.h"

#include "common/Common.h"
#include "common/profile/TXMLUserInfoType.h"
#include "tool/HandlerGuard.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"
#include "ui_TPageChild.h"

namespace {
// A child waits for the foreign domain's owner whenever it is saved.
constexpr qint32 ChildToken = 1;
} // namespace

TPageChild::TPageChild(IPageNavigator &navigator, QWidget *parent)
    : TPageDomainLookup(navigator, parent), ui(std::make_unique<Ui::TPageChild>())
{
    ui->setupUi(this);
    Bind({ui->edtDomain, ui->lstDomains, ui->chkListMatched, ui->btnOK, ui->btnCancel, false});
    OnEdit(ui->edtNode, &QLineEdit::textChanged, [this] { edtNodeChange(); });
}

TPageChild::~TPageChild() = default;

void TPageChild::Refresh()
{
    // Lives until the end of the method, so that clearing and setting the node name does not reach
    // edtNodeChange, which would enable OK.
    const TFilling filling(*this);
    ClearLookup();
    ui->edtNode->clear();
    ui->edtDomain->clear();
    if (FIndex < 0) {
        ui->GroupChild->setTitle(LoadResText(quint16(PelloryText::NewChildTitle)));
        ui->edtNode->setEnabled(true);
        ui->edtNode->setFocus();
    } else {
        ui->GroupChild->setTitle(LoadResText(quint16(PelloryText::ChildTitle)));
        if (State().HasUserInfo()) {
            const TXMLChildType item = State().UserInfoFragment().Children()[FIndex];
            ui->edtNode->setText(item.Name());
            ui->edtDomain->setText(item.Domain());
        }
        // The node name of an existing child stays as it is.
        ui->edtNode->setEnabled(false);
        ui->edtDomain->setFocus();
    }
    ui->btnOK->setEnabled(false);
    TBaseFrame::Refresh();
}

void TPageChild::edtNodeChange()
{
    ui->btnOK->setEnabled(true);
}

void TPageChild::WriteEntry(const TXMLUserInfoType &info, const QString &domain, qint32 sequence)
{
    const TXMLChildrenType children = info.Children();
    // The new entry is added only at this point, when saving; opening the page for a new child
    // leaves the list untouched.
    const TXMLChildType item = FIndex < 0 ? children.Add() : children[FIndex];
    item.SetName(ui->edtNode->text());
    item.SetSequence(sequence);
    item.SetDomain(domain);
    item.SetToken(ChildToken);
}
