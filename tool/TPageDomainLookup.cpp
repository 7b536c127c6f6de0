/*
 * Turns typing in a domain field into a delayed query, and an accepted domain into a sequence
 * number for the derived page. An edit restarts a one-shot timer, whose timeout refills the list;
 * picking a match copies it back into the field. OK resolves the text, passes text and number to
 * WriteEntry and then opens the hierarchy page. Bind has to run first, because the control
 * pointers in F are null until then.
 */
#include "tool/TPageDomainLookup.h"

#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

TPageDomainLookup::TPageDomainLookup(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), Timer1(new QTimer(this))
{
    Timer1->setInterval(LookupDelay);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded([&] { Timer1Timer(); }); });
}

void TPageDomainLookup::Bind(const TLookupControls &controls)
{
    F = controls;
    // A click, or the arrows and Enter.
    for (const auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated}) {
        connect(F.Matches, signal, this,
                [this](QListWidgetItem *item) { RunGuarded([&] { lstDomainsClick(item); }); });
    }
    connect(F.OK, &QPushButton::clicked, this, [this] { RunGuarded([&] { btnOKClick(); }); });
    connect(F.Cancel, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnCancelClick(); }); });
    OnEdit(F.Domain, &QLineEdit::textChanged, [this] { edtDomainChange(); });
    SetDialogButtons(F.OK, F.Cancel);
}

void TPageDomainLookup::ClearLookup()
{
    Timer1->stop();
    F.Matches->clear();
}

void TPageDomainLookup::edtDomainChange()
{
    // Starting a running timer restarts it, so keys at 0 and 300 ms lead to one query, at 800 ms.
    Timer1->start();
    F.OK->setEnabled(!F.OKNeedsDomain || !F.Domain->text().isEmpty());
}

void TPageDomainLookup::Timer1Timer()
{
    Timer1->stop();
    if (!F.ListMatched->isChecked())
        return;
    TWaitCursor wait;
    // Emptied before the query, so that an empty field or a failing call leaves no matches of an
    // earlier text.
    F.Matches->clear();
    const QString domain = F.Domain->text();
    if (domain.isEmpty())
        return;
    F.Matches->addItems(State().UserManagerConn().GetDomainList(domain));
}

void TPageDomainLookup::lstDomainsClick(QListWidgetItem *item)
{
    // A domain taken from the list starts no new lookup.
    const TFilling filling(*this);
    F.Domain->setText(item->text());
}

void TPageDomainLookup::btnOKClick()
{
    TToolState &state = State();
    if (state.HasUserInfo()) {
        const QString domain = F.Domain->text();
        const qint32 sequence = state.UserManagerConn().GetSeqByDomain(domain);
        // A number of zero or below means no such domain; the page stays open with nothing
        // written, so the text can be corrected.
        if (sequence <= 0) {
            ShowResMessage(PelloryText::DomainNotExist, QMessageBox::Information);
            F.Domain->setFocus();
            return;
        }
        // Written before the flag is set: if this throws, the data is not marked modified and the
        // page stays open.
        WriteEntry(state.UserInfoFragment(), domain, sequence);
        state.SetUserModified(true);
    }
    ReturnToHierarchy();
}

void TPageDomainLookup::btnCancelClick()
{
    ReturnToHierarchy();
}

void TPageDomainLookup::ReturnToHierarchy()
{
    Navigator().Open(PageId::Hierarchy);
}
