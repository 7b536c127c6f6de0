#pragma once

#include "tool/TBaseFrame.h"

#include <memory>

namespace Ui {
class TPageNewUser;
}

// The registration form: the new domain, the user's name and address, and the answer that
// serves as the account's password. Its entries stay for the next visit.
class TPageNewUser : public TBaseFrame
{
    Q_OBJECT
public:
    TPageNewUser(IPageNavigator &navigator, QWidget *parent);
    ~TPageNewUser() override;

    // Offers the free domains afresh, first one chosen. The page is never disabled, so the base
    // Refresh is not called.
    void Refresh() override;

    Ui::TPageNewUser &Form() const { return *ui; }

private:
    void btnCreateClick();
    void btnCancelClick();
    // Shows the message, puts the focus into box; the caller stops.
    void Reject(int textId, QWidget *box);

    std::unique_ptr<Ui::TPageNewUser> ui;
};
