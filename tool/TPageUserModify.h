#pragma once

#include "tool/TBaseFrame.h"

#include <memory>

namespace Ui {
class TPageUserModify;
}

// Changes the active user's name and, once the current answer is typed, the e-mail address,
// question and answer; also asks the service for a new key, the answer by mail, or the stored
// data afresh. Changes go into the user fragment; the window's OK or Apply sends them.
class TPageUserModify : public TBaseFrame
{
    Q_OBJECT
public:
    TPageUserModify(IPageNavigator &navigator, QWidget *parent);
    ~TPageUserModify() override;

    // The whole page is enabled exactly when a user is loaded. The typed answer is kept.
    void Refresh() override;

    Ui::TPageUserModify &Form() const { return *ui; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillFromUser();
    void btnOKClick();
    void btnBackClick();
    void btnReloadClick();
    void labRebuildKeyClick();
    void labResendAnswerClick();
    void edtAnswerChange();
    // The security items, each stored as soon as it passes; false when one stopped with its
    // message.
    bool StoreSecurityItems();
    bool StoreEmail();
    bool StoreQuestion();
    bool StoreAnswer();
    bool Reject(int textId, QWidget *box);

    std::unique_ptr<Ui::TPageUserModify> ui;
};
