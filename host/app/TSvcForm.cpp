/*
 * Connects the tray icon and its menu to the controller and the session. The controller's signals
 * set the picture, tip and menu enabling, while menu clicks go the other way: sign-in and sign-out
 * to the session, Exit through the controller. Each way of closing the window ends in closeEvent,
 * which asks the controller for permission and either ignores the event or quits the application.
 */
#include "host/app/TSvcForm.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "controls/ScaledPicture.h"
#include "controls/TMessageBox.h"
#include "host/app/IHostSession.h"
#include "host/app/PelloryLauncher.h"
#include "host/app/TAboutForm.h"
#include "host/app/TSvcController.h"
#include "host/app/TTrayIcon.h"
#include "host/session/TarnwickText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>

TSvcForm::TSvcForm(IHostSession &session, TSvcController &controller, QWidget *parent)
    : QWidget(parent), FSession(session), FController(controller), FTrayIcon(new TTrayIcon(this)),
      FPopupMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("TSvcForm"));
    // A text that cannot be loaded is recorded in the session instead of stopping the start-up
    // with an exception.
    try {
        setWindowTitle(LoadResText(TarnwickText::ServiceTitle));
        BuildMenu();
        ShowStateIcon(controller.StateIcon());
    } catch (const QuillonError &error) {
        FSession.RecordError(error.message());
    }
    FTrayIcon->SetPopupMenu(FPopupMenu);
    connect(FTrayIcon, &TTrayIcon::dblClick, this, &TSvcForm::TrayIconDblClick);
    // Repeated on every tick, so an icon that is missing from the notification area is asked for
    // again within a second.
    connect(&controller, &TSvcController::tick, this, [this] { FTrayIcon->SetActive(true); });
    connect(&controller, &TSvcController::tipChanged, FTrayIcon, &TTrayIcon::SetTip);
    connect(&controller, &TSvcController::stateIconChanged, this, &TSvcForm::ShowStateIcon);
    connect(&controller, &TSvcController::menuEnablingChanged, this, &TSvcForm::ShowMenuEnabling);
}

TSvcForm::~TSvcForm() = default;

QIcon TSvcForm::TrayImage(int index)
{
    // Loaded once, on the first call, and shared afterwards. The order must match TStateIcon:
    // index 2 is siError and has to stay the error picture.
    static const std::array<QIcon, 4> images = {
        LoadScaledIcon(QStringLiteral(":/tray/TraySignedIn.png")),
        LoadScaledIcon(QStringLiteral(":/tray/TrayCall.png")),
        LoadScaledIcon(QStringLiteral(":/tray/TrayError.png")),
        LoadScaledIcon(QStringLiteral(":/tray/TraySignedOut.png")),
    };
    // The empty icon makes ShowStateIcon keep the picture it already has.
    if (index < 0 || index >= int(images.size()))
        return {};
    return images[size_t(index)];
}

void TSvcForm::BuildMenu()
{
    pmManager = FPopupMenu->addAction(LoadResText(TarnwickText::MenuManager), this,
                                      &TSvcForm::pmManagerClick);
    // The default entry does the same as a double click on the icon.
    FPopupMenu->setDefaultAction(pmManager);
    FPopupMenu->addSeparator();
    QMenu *connection = FPopupMenu->addMenu(LoadResText(TarnwickText::MenuConnection));
    // The submenu's own action is kept so that the whole submenu can be disabled at once.
    pmConnection = connection->menuAction();
    pmSignIn = connection->addAction(LoadResText(TarnwickText::MenuSignIn), this,
                                     &TSvcForm::pmSignInClick);
    pmSignOut = connection->addAction(LoadResText(TarnwickText::MenuSignOut), this,
                                      &TSvcForm::pmSignOutClick);
    FPopupMenu->addSeparator();
    pmAbout =
        FPopupMenu->addAction(LoadResText(TarnwickText::MenuAbout), this, &TSvcForm::pmAboutClick);
    FPopupMenu->addSeparator();
    pmExit =
        FPopupMenu->addAction(LoadResText(TarnwickText::MenuExit), this, &TSvcForm::pmExitClick);
    // The controller signals only changes, so the starting values have to be fetched here.
    ShowMenuEnabling();
}

void TSvcForm::ShowStateIcon(int index)
{
    const QIcon image = TrayImage(index);
    if (!image.isNull())
        FTrayIcon->SetIcon(image);
}

void TSvcForm::ShowMenuEnabling()
{
    const TSvcController::TMenuEnabling menu = FController.MenuEnabling();
    pmConnection->setEnabled(menu.Connection);
    pmSignIn->setEnabled(menu.SignIn);
    pmSignOut->setEnabled(menu.SignOut);
}

void TSvcForm::pmManagerClick()
{
    StartPellory();
}

void TSvcForm::TrayIconDblClick()
{
    pmManagerClick();
}

void TSvcForm::pmSignInClick()
{
    // The user asked for this and is waiting, so a failure is shown in a box, unlike the
    // controller's own sign-out on a tick, which only records it.
    try {
        FSession.UserSignIn();
    } catch (const QuillonError &error) {
        TMessageBox::ShowError(error.message());
    }
}

void TSvcForm::pmSignOutClick()
{
    try {
        FSession.UserSignOut();
    } catch (const QuillonError &error) {
        TMessageBox::ShowError(error.message());
    }
}

void TSvcForm::pmAboutClick()
{
    // The form is handed over later through SetAboutForm; until then the click does nothing.
    if (!FAboutForm)
        return;
    FAboutForm->show();
    FAboutForm->raise();
    FAboutForm->activateWindow();
}

void TSvcForm::pmExitClick()
{
    // Must come before close(), because closeEvent runs inside that call and CloseQuery reads the
    // choice to decide whether the service stops too.
    FController.ChooseExit();
    close();
}

void TSvcForm::closeEvent(QCloseEvent *event)
{
    QString refusal;
    // Called by CloseQuery only while clients hold objects; any answer but Yes counts as a no.
    const auto closeAnyway = [this](const QString &question) {
        return TMessageBox::Show(this, QMessageBox::Warning, TMessageBox::ApplicationTitle(),
                                 question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    if (!FController.CloseQuery(&refusal, closeAnyway)) {
        // Empty after the user has answered No to the question, so no second box follows.
        if (!refusal.isEmpty())
            TMessageBox::Show(this, QMessageBox::Information, TMessageBox::ApplicationTitle(),
                              refusal);
        event->ignore();
        return;
    }
    event->accept();
    // Accepting the event closes just this window; the main loop needs to be told to end as well.
    QCoreApplication::quit();
}
