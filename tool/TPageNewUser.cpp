/*
 * Runs the registration form, from the typed entries to the new account. Refresh reloads the
 * domain list and the question but leaves the typed entries alone. The create handler checks the
 * entries, sends them over the user manager connection and then opens the confirmation page. A
 * failed check shows a message, moves the focus and ends the handler.
 */
#include "tool/TPageNewUser.h"

#include "common/Common.h"
#include "controls/TMessageBox.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"
#include "tool/ToolHelpers.h"
#include "ui_TPageNewUser.h"

TPageNewUser::TPageNewUser(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageNewUser>())
{
    ui->setupUi(this);
    connect(ui->btnCreate, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnCreateClick(); }); });
    connect(ui->btnCancel, &QPushButton::clicked, this,
            [this] { RunGuarded([&] { btnCancelClick(); }); });
    SetDialogButtons(ui->btnCreate, ui->btnCancel);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// full type to delete it.
TPageNewUser::~TPageNewUser() = default;

void TPageNewUser::Refresh()
{
    ui->comboxDomain->clear();
    ui->comboxDomain->addItems(FreeDomains());
    ui->comboxDomain->setCurrentIndex(0);
    ui->labQuestion->setText(LoadResText(PelloryText::AskAnswer));
    ui->edtYourName->setFocus();
}

void TPageNewUser::Reject(int textId, QWidget *box)
{
    ShowResMessage(textId, QMessageBox::Information);
    box->setFocus();
}

void TPageNewUser::btnCreateClick()
{
    TWaitCursor waiting;
    if (ui->edtEmail->text() != ui->edtEmailConfirm->text())
        return Reject(PelloryText::EmailConfirmWrong, ui->edtEmail);
    // Tested before the comparison below, since two empty answers would compare equal and pass.
    if (ui->edtAnswer->text().isEmpty())
        return Reject(PelloryText::AnswerEmpty, ui->edtAnswer);
    if (ui->edtAnswer->text() != ui->edtAnswerConfirm->text())
        return Reject(PelloryText::AnswerConfirmWrong, ui->edtAnswer);
    // The name "alice" with the chosen domain "example.org" registers "alice.example.org".
    const QString domain = ui->edtYourName->text() + u'.' + ui->comboxDomain->currentText();
    State().UserManagerConn().NewUser(ui->edtUserName->text(), domain, ui->edtEmail->text(),
                                      ui->edtAnswer->text());
    // An exception from NewUser skips this line, so the form stays open with its entries.
    Navigator().Open(PageId::UserCreated);
}

void TPageNewUser::btnCancelClick()
{
    const auto answer =
        TMessageBox::Show(window(), QMessageBox::Information, TMessageBox::ApplicationTitle(),
                          LoadResText(PelloryText::CancelRegister),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Any result other than Ok keeps the form open.
    if (answer == QMessageBox::Ok)
        Navigator().Open(PageId::User);
}
