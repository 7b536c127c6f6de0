#pragma once

#include "controls/TBGForm.h"

#include <memory>

class IHostSession;
class TBGSource;
namespace Ui {
class TAboutForm;
}

// The About box: About.bmp from the program's folder with the version, the maker, the home page
// and the last error written over it.
class TAboutForm : public TBGForm
{
    Q_OBJECT
public:
    explicit TAboutForm(IHostSession &session, QWidget *parent = nullptr);
    ~TAboutForm() override;

    Ui::TAboutForm &ui() { return *FUi; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void labHomePageClick();

    IHostSession &FSession;
    std::unique_ptr<Ui::TAboutForm> FUi;
    TBGSource *BGSource1;
};
