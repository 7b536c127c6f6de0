#pragma once

#include <QIcon>
#include <QWidget>
#include <array>

class IHostSession;
class QAction;
class QMenu;
class TAboutForm;
class TSvcController;
class TTrayIcon;

// Tarnwick's main window: never shown; it owns the tray icon and its menu, and shows what the
// controller decides. Closing it ends the program.
class TSvcForm : public QWidget
{
    Q_OBJECT
public:
    TSvcForm(IHostSession &session, TSvcController &controller, QWidget *parent = nullptr);
    ~TSvcForm() override;

    void SetAboutForm(TAboutForm *about) { FAboutForm = about; }

    TTrayIcon &TrayIcon() { return *FTrayIcon; }
    QMenu &PopupMenu() { return *FPopupMenu; }
    QAction *pmManager = nullptr;
    QAction *pmConnection = nullptr;
    QAction *pmSignIn = nullptr;
    QAction *pmSignOut = nullptr;
    QAction *pmAbout = nullptr;
    QAction *pmExit = nullptr;

    // The tray picture for an index of TSvcController::TStateIcon.
    static QIcon TrayImage(int index);

    void pmManagerClick();
    void pmSignInClick();
    void pmSignOutClick();
    void pmAboutClick();
    void pmExitClick();
    void TrayIconDblClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMenu();
    void ShowStateIcon(int index);
    void ShowMenuEnabling();

    IHostSession &FSession;
    TSvcController &FController;
    TTrayIcon *FTrayIcon;
    QMenu *FPopupMenu;
    TAboutForm *FAboutForm = nullptr;
};
