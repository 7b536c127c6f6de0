/*
 * Shows who the active user is, with the network and sign-in state, and passes clicks on to the
 * user manager or the navigator. Refresh reads everything from the tool state, while the
 * NetworkChanged and UserStateChanged signals update only their own label or button in between. A
 * timer started in the constructor ticks from then on and blinks two hint images as long as no
 * user is loaded.
 */
#include "tool/TPageUser.h"

#include "client/TarnwickDBus.h"
#include "common/Common.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageNavigator.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"
#include "ui_TPageUser.h"

#include <QMessageBox>
#include <QTimer>

TPageUser::TPageUser(IPageNavigator &navigator, QWidget *parent)
    : TBaseFrame(navigator, parent), ui(std::make_unique<Ui::TPageUser>())
{
    ui->setupUi(this);
    // The page is the timer's parent and deletes it, so the plain pointer needs no delete.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(HintInterval);
    connect(Timer1, &QTimer::timeout, this, &TPageUser::Timer1Timer);
    Timer1->start();
    connect(&State(), &TToolState::NetworkChanged, this, &TPageUser::ShowNetwork);
    connect(&State(), &TToolState::UserStateChanged, this, &TPageUser::ShowSignState);

    connect(ui->btnSign, &QPushButton::clicked, this, Guarded(this, &TPageUser::btnSignClick));
    connect(ui->btnChange, &QPushButton::clicked, this, Guarded(this, &TPageUser::btnChangeClick));
    connect(ui->labForgotKey, &TBGLabel::clicked, this,
            Guarded(this, &TPageUser::labForgotKeyClick));
    connect(ui->labNewUser, &TBGLabel::clicked, this, Guarded(this, &TPageUser::labNewUserClick));
    connect(ui->labModifyUser, &TBGLabel::clicked, this,
            Guarded(this, &TPageUser::labModifyUserClick));
}

TPageUser::~TPageUser() = default;

void TPageUser::SetPageEnabled(bool value)
{
    if (value == FPageEnabled)
        return;
    FPageEnabled = value;
    // Only this group follows the flag; controls outside it stay usable while the page counts as
    // disabled.
    ui->GroupCurUser->setEnabled(value);
}

void TPageUser::Refresh()
{
    TToolState &state = State();
    if (state.HasUserInfo()) {
        const TXMLUserInfoType &user = state.UserInfoFragment();
        ui->labDomain->setText(user.Domain());
        ui->labUserName->setText(user.UserName());
        ui->labEmail->setText(user.Email());
    } else {
        for (QLabel *label : {ui->labDomain, ui->labUserName, ui->labEmail})
            label->setText(LoadResText(PelloryText::NotAvailable));
    }
    IUserManager &manager = state.UserManagerConn();
    ShowNetwork(manager.Online());
    // Has to come before ShowSignState, which can disable the button but not enable it. Otherwise
    // one state that is neither active nor inactive would leave it disabled for good.
    ui->btnSign->setEnabled(true);
    ShowSignState(manager.UserState());
    TBaseFrame::Refresh();
}

void TPageUser::ShowNetwork(bool online)
{
    ui->labNetwork->setText(LoadResText(online ? PelloryText::NetOnline : PelloryText::NetOffline));
}

void TPageUser::ShowSignState(qint32 userState)
{
    const bool signedIn = userState == TarnwickDBus::usActive;
    ui->btnSign->setText(LoadResText(signedIn ? PelloryText::SignOut : PelloryText::SignIn));
    if (userState != TarnwickDBus::usActive && userState != TarnwickDBus::usInactive)
        ui->btnSign->setEnabled(false);
}

void TPageUser::btnSignClick()
{
    TWaitCursor waiting;
    IUserManager &manager = State().UserManagerConn();
    if (manager.UserState() == TarnwickDBus::usActive)
        manager.SignOut();
    else if (manager.UserState() == TarnwickDBus::usInactive)
        manager.SignIn();
    // The state is asked for again, so the caption shows what the manager now reports and not what
    // the click requested.
    ShowSignState(manager.UserState());
}

void TPageUser::btnChangeClick()
{
    TWaitCursor waiting;
    // If this call throws, the rest is skipped: the typed key stays in its box and the loaded user
    // is not released.
    State().UserManagerConn().ChangeUser(ui->edtRegKey->text());
    // The key has done its work; it does not stay in the window.
    ui->edtRegKey->clear();
    // The next state tick loads the new user's fragments and refreshes the page.
    State().ReleaseUserInfo();
    ShowResMessage(PelloryText::UserChanged, QMessageBox::Information);
}

void TPageUser::labForgotKeyClick()
{
    TWaitCursor waiting;
    // The domain comes from the box and not from the user fragment, so this also works with no
    // user loaded.
    State().UserManagerConn().ResendKey(ui->edtDomain->text());
    ShowResMessage(PelloryText::KeySent, QMessageBox::Information);
}

void TPageUser::labNewUserClick()
{
    Navigator().Open(PageId::UserPolicy);
}

void TPageUser::labModifyUserClick()
{
    Navigator().Open(PageId::UserModify);
}

void TPageUser::Timer1Timer()
{
    if (State().HasUserInfo()) {
        // The last tick before the user was loaded may have hidden the images, so they are shown
        // again here.
        ui->ImageKey->setVisible(true);
        ui->ImageReg->setVisible(true);
        return;
    }
    // isHidden, not isVisible: the page itself may be hidden while the hints blink.
    ui->ImageKey->setHidden(!ui->ImageKey->isHidden());
    // Both images flip on the same tick. With an interval of 600 ms, one full cycle of hidden and
    // shown takes 1200 ms.
    ui->ImageReg->setHidden(!ui->ImageReg->isHidden());
}
