#pragma once

#include "tool/TBaseFrame.h"

#include <memory>

namespace Ui {
class TPageUserCreated;
}

// The end of registering: the account exists and its key is on its way by mail.
class TPageUserCreated : public TBaseFrame
{
    Q_OBJECT
public:
    TPageUserCreated(IPageNavigator &navigator, QWidget *parent);
    ~TPageUserCreated() override;

    // Nothing to fill, and the page is never disabled.
    void Refresh() override {}

    Ui::TPageUserCreated &Form() const { return *ui; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void labPrimaryClick();
    void labHomePageClick();
    void btnBackClick();

    std::unique_ptr<Ui::TPageUserCreated> ui;
};
