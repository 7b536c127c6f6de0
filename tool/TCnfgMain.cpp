/*
 * Runs the main window: its buttons open pages through FPages, a timer polls the shared state, and
 * OK and Apply save what was changed. Checking a page button opens its page, and when none is left
 * checked the current page is closed. The state reports back by signals, on which the current page
 * refreshes itself. A QuillonError is answered with a beep on the timer and signal paths, and with
 * a message box when saving.
 */
#include "tool/TCnfgMain.h"

#include "common/Common.h"
#include "common/QuillonError.h"
#include "controls/ScaledPicture.h"
#include "controls/TBGSource.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tool/HandlerGuard.h"
#include "tool/PelloryText.h"
#include "tool/TToolState.h"
#include "tool/ToolHelpers.h"
#include "ui_TCnfgMain.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <vector>
#include <QTimer>

namespace {
const QString OverSound = QStringLiteral("Over.wav");

QPixmap Picture(const QString &name)
{
    return LoadScaledPixmap(QStringLiteral(":/pellory/%1.png").arg(name));
}

// Loads the pictures named by stem and a button state, such as PageUserIdle, PageUserOver and
// PageUserDown for PageUser. disabledPicture asks for a fourth one, ending in Disabled.
void SetPictures(TPicBtn *button, const QString &stem, bool disabledPicture = false)
{
    button->SetPicIdle(Picture(stem + QStringLiteral("Idle")));
    button->SetPicUp(Picture(stem + QStringLiteral("Over")));
    button->SetPicDown(Picture(stem + QStringLiteral("Down")));
    if (disabledPicture)
        button->SetPicDsbld(Picture(stem + QStringLiteral("Disabled")));
    button->SetPicStyle(TPicBtn::psFastCrop);
}
} // namespace

TCnfgMain::TCnfgMain(TToolState &state, QWidget *parent)
    : TBGForm(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TCnfgMain>()), FState(state), FPages(state, *this),
      FBeep([] { QApplication::beep(); })
{
    ui->setupUi(this);
    BGSource1 = new TBGSource(this);
    BGSource1->setObjectName(QStringLiteral("BGSource1"));
    FStateTimer = new QTimer(this);
    FStateTimer->setObjectName(QStringLiteral("StateTimer"));
    FStateTimer->setInterval(StateInterval);
    // Over the caption strip, above the pages: seen at once, and never in a page's way.
    FTarnwickNotice = new QLabel(this);
    FTarnwickNotice->setObjectName(QStringLiteral("labTarnwickNotice"));
    FTarnwickNotice->setGeometry(160, 46, 435, 22);
    FTarnwickNotice->setAlignment(Qt::AlignCenter);
    FTarnwickNotice->setWordWrap(true);
    FTarnwickNotice->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff4c2; color: #000000; border: 1px solid #c9a800; }"));
    FTarnwickNotice->hide();
    SetUpPictures();
    ConnectHandlers();
    FPages.SetTabFooter({ui->btnCompanyDomain, ui->btnOK, ui->btnCancel, ui->btnApply});
    // Checks the User button, which opens the first page, so the pictures, the handlers and the
    // tab footer have to be in place before.
    FormCreate();
    FStateTimer->start();
}

TCnfgMain::~TCnfgMain()
{
    // This body runs before the members are destroyed and before QWidget's destructor deletes the
    // children, so the timer and FPages are both still alive here.
    FStateTimer->stop();
    FPages.ForgetCurrentPage();
}

void TCnfgMain::SetUpPictures()
{
    const QList<QPair<TPicBtn *, QString>> pages = {
        {ui->btnUser, QStringLiteral("PageUser")},
        {ui->btnDns, QStringLiteral("PageDns")},
        {ui->btnRRs, QStringLiteral("PageRRs")},
        {ui->btnHierarchy, QStringLiteral("PageHierarchy")},
        {ui->btnOptions, QStringLiteral("PageOptions")},
    };
    for (const auto &[button, stem] : pages) {
        SetPictures(button, stem);
        button->SetPicCheck(Picture(stem + QStringLiteral("Check")));
        // The page buttons share one group, so that pressing one lets the one pressed before go.
        button->SetGroup(1);
        button->SetSoundEnter(OverSound);
        button->SetSoundClick(ClickSound);
    }
    SetPictures(ui->btnOK, QStringLiteral("BtnOK"));
    SetPictures(ui->btnCancel, QStringLiteral("BtnCancel"));
    SetPictures(ui->btnApply, QStringLiteral("BtnApply"), true);
    for (TPicBtn *button : {ui->btnOK, ui->btnCancel, ui->btnApply})
        button->SetSoundClick(ClickSound);
    ui->btnCompanyDomain->SetPicIdle(Picture(QStringLiteral("CompanyLinkIdle")));
    ui->btnCompanyDomain->SetPicUp(Picture(QStringLiteral("CompanyLinkOver")));
    ui->btnCompanyDomain->SetPicStyle(TPicBtn::psFastCrop);
}

void TCnfgMain::ConnectHandlers()
{
    const QList<QPair<TPicBtn *, PageId>> pages = {
        {ui->btnUser, PageId::User},       {ui->btnDns, PageId::Dns},
        {ui->btnRRs, PageId::Records},     {ui->btnHierarchy, PageId::Hierarchy},
        {ui->btnOptions, PageId::Options},
    };
    for (const auto &[button, id] : pages) {
        // The init-captures copy button and id: the lambda outlives the loop, and C++17 does not
        // let it capture structured bindings by name.
        connect(button, &TPicBtn::OnChecked, this, [this, button = button, id = id] {
            RunGuarded([&] { OpenFromButton(button, id); });
        });
        // A button let go because another was pressed leaves the page to the opening, which
        // keeps it shown when the other page fails.
        connect(button, &TPicBtn::OnUnchecked, this, [this] {
            if (!CheckedPageButton())
                RunGuarded([&] { CloseCurPage(); });
        });
    }
    connect(ui->btnOK, &TPicBtn::clicked, this, [this] { btnOKClick(ui->btnOK); });
    connect(ui->btnApply, &TPicBtn::clicked, this, [this] { btnOKClick(ui->btnApply); });
    connect(ui->btnCancel, &TPicBtn::clicked, this, [this] { btnCancelClick(); });
    connect(ui->btnCompanyDomain, &TPicBtn::clicked, this,
            [this] { RunGuarded([&] { btnCompanyDomainClick(); }); });
    connect(FStateTimer, &QTimer::timeout, this, &TCnfgMain::StateTimerTimer);
    connect(&FState, &TToolState::FragmentsChanged, this, &TCnfgMain::FragmentsChanged);
    connect(&FState, &TToolState::TarnwickRunningChanged, this,
            &TCnfgMain::TarnwickRunningChanged);
}

void TCnfgMain::FormCreate()
{
    setWindowTitle(LoadResText(PelloryText::ToolTitle));
    // The window stays usable without its picture: the User page must exist for the timer.
    RunGuarded([&] { BGSource1->LoadFromFile(GetAppPath() + QStringLiteral("background.bmp")); });
    // The window takes the picture's size in device-independent pixels: a bitmap of 1210 by 882 at
    // a pixel ratio of 2 gives 605 by 441, the same as the size used when there is no picture.
    const QSize size = BGSource1->Bitmap().isNull()
                           ? QSize(605, 441)
                           : BGSource1->Bitmap().deviceIndependentSize().toSize();
    setFixedSize(size);
    CenterOnScreen();
    // Going through the button rather than calling FPages.Open keeps the checked button and the
    // page shown in step, and sets FOpenedBy.
    ui->btnUser->SetChecked(true);
}

void TCnfgMain::CenterOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // size() must already be final, which is why the centring follows setFixedSize. The
        // available geometry leaves out taskbars and the like.
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QList<TPicBtn *> TCnfgMain::PageButtons() const
{
    return {ui->btnUser, ui->btnDns, ui->btnRRs, ui->btnHierarchy, ui->btnOptions};
}

TPicBtn *TCnfgMain::CheckedPageButton() const
{
    for (TPicBtn *button : PageButtons()) {
        if (button->Checked())
            return button;
    }
    return nullptr;
}

// Opens the page of a button that has just been checked and, on failure, sets the buttons back to
// match the page still shown. By then the former button has been let go, so FOpenedBy is what
// remembers it. If User is shown and Dns fails to open, User is checked again and FOpenedBy stays
// at User; if no page has opened yet, the pressed button is just unchecked.
void TCnfgMain::OpenFromButton(TPicBtn *button, PageId id)
{
    try {
        FPages.Open(id);
    } catch (...) {
        // The page shown is still the one of the button pressed before.
        std::vector<QSignalBlocker> quiet;
        // The blockers mute the page buttons until this handler is left, so that checking one back
        // does not emit OnChecked and open a page again.
        quiet.reserve(PageButtons().size());
        for (TPicBtn *each : PageButtons())
            quiet.emplace_back(each);
        if (FOpenedBy)
            FOpenedBy->SetChecked(true);
        else
            button->SetChecked(false);
        // Passed on to the RunGuarded around this call; FOpenedBy keeps its old value because the
        // assignment below is skipped.
        throw;
    }
    FOpenedBy = button;
}

void TCnfgMain::CloseCurPage()
{
    FPages.CloseCurrentPage();
}

void TCnfgMain::StateTimerTimer()
{
    try {
        // Polling comes first, so that Apply follows the state just read. If it throws, Apply
        // keeps its present look until a later tick succeeds.
        FState.Poll();
        ui->btnApply->setEnabled(FState.HasUnappliedChanges());
    } catch (const QuillonError &) {
        FBeep();
    }
}

void TCnfgMain::TarnwickRunningChanged(bool running)
{
    FTarnwickNotice->setText(running ? QString() : LoadResText(PelloryText::TarnwickNotRunning));
    FTarnwickNotice->setVisible(!running);
    if (!running)
        return;
    // Back at once rather than at the next tick. Fragments loaded afresh refresh the page by
    // themselves; kept ones (they hold unapplied changes) refresh it here.
    StateTimerTimer();
    // StateTimerTimer handles its own QuillonError, so this step is reached even after a failing
    // tick.
    try {
        if (FPages.CurrentPage() && FState.HasUserInfo() && FState.HasUnappliedChanges())
            FPages.CurrentPage()->Refresh();
    } catch (const QuillonError &) {
        FBeep();
    }
}

void TCnfgMain::FragmentsChanged()
{
    // A user's data arrived: the page shown fills itself from it.
    try {
        if (FPages.CurrentPage() && FState.HasUserInfo())
            FPages.CurrentPage()->Refresh();
    } catch (const QuillonError &) {
        FBeep();
    }
}

namespace {
// Runs step under the hourglass; the text of its failure, or "" when it succeeded.
QString FailureOf(const std::function<void()> &step)
{
    // The hourglass is tied to this function's scope, so it covers the step but not the message
    // box the caller may show afterwards.
    TWaitCursor waiting;
    try {
        step();
    } catch (const QuillonError &error) {
        return error.message();
    }
    return {};
}
} // namespace

// Saves in two steps, where a failure of the first keeps the second from running: first the
// service options and the local settings, then the user. Each modified flag is cleared only after
// its save went through. So when the user's save fails, pressing again skips SaveSetting unless
// the settings have changed since, but calls Apply on the service options once more.
void TCnfgMain::btnOKClick(const TPicBtn *pressed)
{
    QString failure = FailureOf([&] {
        if (TSvcObj *options = FState.ServiceOptions())
            options->Apply();
        if (FState.SettingsModified() && FState.HasLocalSetting())
            FState.UserManagerConn().SaveSetting(FState.LocalSettingFragment().XML());
        FState.SetSettingsModified(false);
    });
    if (!failure.isEmpty()) {
        TMessageBox::ShowError(failure);
        return;
    }
    failure = FailureOf([&] {
        // Having nothing to save counts as success, so OK still closes the window.
        if (!FState.HasUserInfo() || !FState.UserInfoFragment().Modified())
            return;
        FState.UserManagerConn().SaveUser(FState.UserInfoFragment().XML(), true);
        FState.UserInfoFragment().SetModified(false);
    });
    if (!failure.isEmpty()) {
        TMessageBox::Show(
            this, QMessageBox::Warning, TMessageBox::ApplicationTitle(),
            LoadResText(PelloryText::UpdateError).replace(QStringLiteral("%s"), failure));
        return;
    }
    // Reached only when both steps succeeded. Apply leaves the window open, and so does a failed
    // OK, which lets the user try again.
    if (pressed == ui->btnOK)
        close();
}

void TCnfgMain::btnCancelClick()
{
    // Nothing is saved here, and no change held in the state is taken back.
    close();
}

void TCnfgMain::btnCompanyDomainClick()
{
    TWaitCursor waiting;
    ShellOpen(LoadResText(PelloryText::HomePage));
}
