#pragma once

#include "controls/TBGForm.h"
#include "tool/TPageHost.h"

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class TBGSource;
class TPicBtn;
class TToolState;

namespace Ui {
class TCnfgMain;
}

// Pellory's window: the page buttons, OK, Cancel and Apply, and the area where one page at a
// time is shown. A 100 ms state timer keeps the shared state in step with Tarnwick.
class TCnfgMain : public TBGForm
{
    Q_OBJECT
public:
    static constexpr int StateInterval = 100;

    explicit TCnfgMain(TToolState &state, QWidget *parent = nullptr);
    ~TCnfgMain() override;

    TPageHost &Pages() { return FPages; }
    QTimer &StateTimer() const { return *FStateTimer; }
    // Replaces the system beep of a failing tick (tests count them).
    void SetBeep(std::function<void()> beep) { FBeep = std::move(beep); }

    void StateTimerTimer();
    // The notice shown while Tarnwick is gone.
    QLabel &TarnwickNotice() const { return *FTarnwickNotice; }

private Q_SLOTS:
    void FragmentsChanged();
    void TarnwickRunningChanged(bool running);

private:
    void FormCreate();
    void SetUpPictures();
    void ConnectHandlers();
    void CenterOnScreen();

    QList<TPicBtn *> PageButtons() const;
    TPicBtn *CheckedPageButton() const;
    void OpenFromButton(TPicBtn *button, PageId id);
    void CloseCurPage();
    void btnOKClick(const TPicBtn *pressed);
    void btnCancelClick();
    void btnCompanyDomainClick();

    std::unique_ptr<Ui::TCnfgMain> ui;
    TToolState &FState;
    TPageHost FPages;
    TBGSource *BGSource1 = nullptr;
    QTimer *FStateTimer = nullptr;
    // The page button whose page opened last.
    TPicBtn *FOpenedBy = nullptr;
    QLabel *FTarnwickNotice = nullptr;
    std::function<void()> FBeep;
};
