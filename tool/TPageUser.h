#pragma once

#include "tool/TBaseFrame.h"

#include <memory>

class QTimer;

namespace Ui {
class TPageUser;
}

// The first page: who the active user is, whether the machine is online, sign in and out,
// change the user by key, and have a key mailed again.
class TPageUser : public TBaseFrame
{
    Q_OBJECT
public:
    static constexpr int HintInterval = 600;

    TPageUser(IPageNavigator &navigator, QWidget *parent);
    ~TPageUser() override;

    void SetPageEnabled(bool value) override;
    bool IsPageEnabled() const override { return FPageEnabled; }
    void Refresh() override;

    // Written on the state's announcements as well as by Refresh.
    void ShowNetwork(bool online);
    // The sign caption rule: "&Sign Out" when signed in, "&Sign In" otherwise, and disabled
    // without a user. Never enables the button.
    void ShowSignState(qint32 userState);

    Ui::TPageUser &Form() const { return *ui; }
    QTimer &HintTimer() const { return *Timer1; }

private:
    void btnSignClick();
    void btnChangeClick();
    void labForgotKeyClick();
    void labNewUserClick();
    void labModifyUserClick();
    void Timer1Timer();

    std::unique_ptr<Ui::TPageUser> ui;
    QTimer *Timer1 = nullptr;
    bool FPageEnabled = true;
};
