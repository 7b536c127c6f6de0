/*
 * Edits the loaded user's name, e-mail address, question and answer. Refresh fills the boxes from
 * the user fragment; OK compares them with it, writes back only what differs and marks the user
 * modified. The last three are stored only while the user manager holds a current answer, which
 * edtAnswerChange hands over as it is typed. Reloading, a new key and mailing the answer are
 * requests made directly to the user manager.
 */
#include "tool/TPageUserModify.h"

#include "common/Common.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"
#include "ui_TPageUserModify.h"

#include <QKeyEvent>
#include <QMessageBox>

TPageUserModify::TPageUserModify(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageUserModify>())
{
    ui->setupUi(this);
    ui->PanelModify->SetSingleLineBorder(true);
    connect(ui->btnOK, &QPushButton::clicked, this, Guarded(this, &TPageUserModify::btnOKClick));
    connect(ui->btnBack, &QPushButton::clicked, this,
            Guarded(this, &TPageUserModify::btnBackClick));
    connect(ui->btnReload, &QPushButton::clicked, this,
            Guarded(this, &TPageUserModify::btnReloadClick));
    connect(ui->labRebuildKey, &TBGLabel::clicked, this,
            Guarded(this, &TPageUserModify::labRebuildKeyClick));
    connect(ui->labResendAnswer, &TBGLabel::clicked, this,
            Guarded(this, &TPageUserModify::labResendAnswerClick));
    connect(ui->edtAnswer, &QLineEdit::textChanged, this,
            Guarded(this, &TPageUserModify::edtAnswerChange));
}

TPageUserModify::~TPageUserModify() = default;

void TPageUserModify::Refresh()
{
    TBaseFrame::Refresh();
    // Emptied so that a confirmation typed at an earlier opening cannot confirm a new change.
    ui->edtEmailConfirm->clear();
    ui->edtAnswerConfirm->clear();
    FillFromUser();
}

void TPageUserModify::FillFromUser()
{
    if (!State().HasUserInfo()) {
        const QString none = LoadResText(PelloryText::NotAvailable);
        // btnOKClick stores nothing while no user is loaded, so this placeholder is not taken for
        // a name or an address.
        for (QLineEdit *box : {ui->edtUserName, ui->edtEmail, ui->edtQuestion, ui->edtAnswer2})
            box->setText(none);
        ui->labQuestion->setText(none);
        return;
    }
    const TXMLUserInfoType &user = State().UserInfoFragment();
    ui->edtUserName->setText(user.UserName());
    // The question appears twice: here as a label, and below in the box where it can be changed.
    ui->labQuestion->setText(user.Question());
    ui->edtEmail->setText(user.Email());
    ui->edtQuestion->setText(user.Question());
    ui->edtAnswer2->setText(user.Answer());
}

void TPageUserModify::keyPressEvent(QKeyEvent *event)
{
    // Enter that no control took presses the focused button, or else the default one.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return TBaseFrame::keyPressEvent(event);
    // The focus may be nowhere or in a text box; the cast gives null for both, and btnOK is
    // pressed.
    auto *focused = qobject_cast<QPushButton *>(focusWidget());
    (focused ? focused : ui->btnOK)->click();
}

void TPageUserModify::edtAnswerChange()
{
    // StoreSecurityItems asks the manager for the answer and does not read this box, so each edit
    // has to be passed on, including one that empties it.
    State().UserManagerConn().SetAnswer(ui->edtAnswer->text());
}

// Returns false in every case, so a check can show its message, move the focus and stop in one
// return statement.
bool TPageUserModify::Reject(int textId, QWidget *box)
{
    ShowResMessage(textId, QMessageBox::Information);
    box->setFocus();
    return false;
}

bool TPageUserModify::StoreEmail()
{
    const TXMLUserInfoType &user = State().UserInfoFragment();
    const QString email = ui->edtEmail->text();
    // Has to come before the confirmation check: Refresh leaves the confirmation empty, so an
    // address nobody touched would otherwise be refused.
    if (user.Email() == email)
        return true;
    if (email != ui->edtEmailConfirm->text())
        return Reject(PelloryText::EmailConfirmWrong, ui->edtEmail);
    user.SetEmail(email);
    State().SetUserModified(true);
    return true;
}

bool TPageUserModify::StoreQuestion()
{
    const TXMLUserInfoType &user = State().UserInfoFragment();
    const QString question = ui->edtQuestion->text();
    if (user.Question() == question)
        return true;
    // Reached only for a changed question, so a user whose stored question is already empty can
    // still leave with OK.
    if (question.isEmpty())
        return Reject(PelloryText::QuestionEmpty, ui->edtQuestion);
    user.SetQuestion(question);
    State().SetUserModified(true);
    return true;
}

bool TPageUserModify::StoreAnswer()
{
    const TXMLUserInfoType &user = State().UserInfoFragment();
    const QString answer = ui->edtAnswer2->text();
    if (user.Answer() == answer)
        return true;
    // Tested before the confirmation, because two empty boxes would match each other and let an
    // empty answer through.
    if (answer.isEmpty())
        return Reject(PelloryText::AnswerEmpty, ui->edtAnswer2);
    if (answer != ui->edtAnswerConfirm->text())
        return Reject(PelloryText::AnswerConfirmWrong, ui->edtAnswer2);
    user.SetAnswer(answer);
    State().SetUserModified(true);
    return true;
}

// True means that OK may go on, whether or not something was stored; false keeps the page open.
bool TPageUserModify::StoreSecurityItems()
{
    // Without the current answer the security items are left alone, silently.
    if (State().UserManagerConn().Answer().isEmpty())
        return true;
    // In order; what an earlier step stored stays when a later one stops.
    return StoreEmail() && StoreQuestion() && StoreAnswer();
}

void TPageUserModify::btnOKClick()
{
    TWaitCursor waiting;
    if (State().HasUserInfo()) {
        const TXMLUserInfoType &user = State().UserInfoFragment();
        // The name needs neither the current answer nor a confirmation. It is stored first, so it
        // stays changed even when a security item then stops the OK.
        if (user.UserName() != ui->edtUserName->text()) {
            user.SetUserName(ui->edtUserName->text());
            State().SetUserModified(true);
        }
        // The page stays open with the focus in the box that Reject chose.
        if (!StoreSecurityItems())
            return;
    }
    Navigator().Open(PageId::User);
}

void TPageUserModify::btnBackClick()
{
    Navigator().Open(PageId::User);
}

void TPageUserModify::btnReloadClick()
{
    {
        // The inner block ends the life of the wait cursor object before the message is shown.
        TWaitCursor waiting;
        State().UserManagerConn().LoadUser(true);
    }
    // The next state tick loads the fragments again and refreshes this page.
    State().ReleaseUserInfo();
    ShowResMessage(PelloryText::UserReloaded, QMessageBox::Information);
}

void TPageUserModify::labRebuildKeyClick()
{
    {
        TWaitCursor waiting;
        // Unlike btnReloadClick, this does not release the user info, so the loaded fragment and
        // the boxes stay as they are.
        State().UserManagerConn().RebuildKey();
    }
    ShowResMessage(PelloryText::KeyRebuilt, QMessageBox::Information);
}

void TPageUserModify::labResendAnswerClick()
{
    {
        TWaitCursor waiting;
        State().UserManagerConn().ResendAnswer();
    }
    ShowResMessage(PelloryText::AnswerSent, QMessageBox::Information);
}
