#pragma once

#include "tool/TBaseFrame.h"

#include <memory>

namespace Ui {
class TPageUserPolicy;
}

// The first step of registering: the user policy, and the choice to agree or go back.
class TPageUserPolicy : public TBaseFrame
{
    Q_OBJECT
public:
    // Read from Pellory's own folder: a program started from a menu has no useful current folder.
    static constexpr char PolicyFileName[] = "UserPolicy.txt";

    TPageUserPolicy(IPageNavigator &navigator, QWidget *parent);
    ~TPageUserPolicy() override;

    // Loads the policy text. The page is never disabled, so the base Refresh is not called.
    void Refresh() override;

    Ui::TPageUserPolicy &Form() const { return *ui; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void btnAgreeClick();
    void btnDisagreeClick();

    std::unique_ptr<Ui::TPageUserPolicy> ui;
};
