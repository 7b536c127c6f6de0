/*
 * Drives the tray window, tray icon, About box and skinned form through their public members and
 * checks what a user would see. The window tests change the fake session, run the controller's
 * timer handler or a menu click directly, then compare icons, captions and recorded messages.
 * Message boxes are recorded in a list shared by the tests, so the window and About box fixtures
 * empty it before each test. Environment variables and temporary folders redirect file lookups and
 * are restored or removed at scope end.
 */
#include "common/Common.h"
#include "controls/TBGForm.h"
#include "controls/TBGLabel.h"
#include "controls/TBGSource.h"
#include "controls/TMessageBox.h"
#include "host/app/IServiceControl.h"
#include "host/app/TAboutForm.h"
#include "host/app/TSvcController.h"
#include "host/app/TSvcForm.h"
#include "host/app/TTrayIcon.h"
#include "host/session/TarnwickText.h"
#include "tests/host/FakeHostSession.h"
#include "tests/host/TempFolder.h"
#include "ui_TAboutForm.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    // The old value is read in the initializer list, before the body overwrites the variable.
    ScopedEnv(const char *name, const QString &value) : FName(name), FOld(qgetenv(name))
    {
        // An unset variable and an empty one both read as an empty array, so this flag decides
        // between restoring and unsetting.
        FWasSet = qEnvironmentVariableIsSet(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char *FName;
    QByteArray FOld;
    bool FWasSet;
};

// Answers that the program is not running as a service, and ignores the request to stop the loop.
class NoService : public IServiceControl
{
public:
    bool RunAsService() const override { return false; }
    void StopLoop() override {}
};

class TrayWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InstallTarnwickText(); }
    // Taking the list also clears it, so a later count covers only the messages of this test.
    void SetUp() override { TMessageBox::TakeShown(); }

    // Equal cache keys mean that both icons share the same data, so pictures are compared without
    // rendering. This relies on TrayImage handing out the same icon for an index each time.
    qint64 ShownImage() { return Form.TrayIcon().Icon().cacheKey(); }
    qint64 Image(int index) { return TSvcForm::TrayImage(index).cacheKey(); }

    // Declaration order matters: the controller takes the session and service, and the form takes
    // the session and controller. Destruction runs in reverse, so the form goes first.
    FakeHostSession Session;
    NoService Service;
    // The controller reads this through the lambda below, so a test changes the number of
    // registered tools by plain assignment.
    int Tools = 0;
    TSvcController Controller{Session, &Service, [this] { return Tools; }};
    TSvcForm Form{Session, Controller};
};

TEST_F(TrayWindowTest, FourDistinctPicturesOfSixteenPixels)
{
    for (int i = 0; i < 4; ++i) {
        const QImage image = TSvcForm::TrayImage(i).pixmap(16, 16).toImage();
        ASSERT_EQ(image.size(), QSize(16, 16)) << "picture " << i;
        // Each picture is compared with those before it, which covers all 1 + 2 + 3 = 6 pairs.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(image, TSvcForm::TrayImage(j).pixmap(16, 16).toImage())
                << "pictures " << j << " and " << i;
    }
    // Valid indexes are 0 to 3; one past the end gives a null icon.
    EXPECT_TRUE(TSvcForm::TrayImage(4).isNull());
}

TEST_F(TrayWindowTest, TrayShowsPictureOfStateAndOfCallState)
{
    EXPECT_EQ(ShownImage(), Image(TSvcController::siSignedOut)); // at creation
    Session.SignedIn(QStringLiteral("d.example"));
    // Changing the session does not repaint anything here; the refresh happens in this handler,
    // called directly so the test need not wait for a timer.
    Controller.TipUpdaterTimer();
    EXPECT_EQ(ShownImage(), Image(TSvcController::siSignedIn));
    // Indexed by call phase: 0 shows the call picture, 1 goes back to the signed-in picture and 2
    // shows the error picture.
    const int pictureOfPhase[] = {TSvcController::siCall, TSvcController::siSignedIn,
                                  TSvcController::siError};
    for (int phase = 0; phase < 3; ++phase) {
        Controller.CallStateMessage(phase);
        EXPECT_EQ(ShownImage(), Image(pictureOfPhase[phase])) << "phase " << phase;
    }
    Session.Error = QStringLiteral("broken");
    Controller.TipUpdaterTimer();
    EXPECT_EQ(ShownImage(), Image(TSvcController::siError));
}

TEST_F(TrayWindowTest, MenuCaptionsAndEnablingFollowState)
{
    EXPECT_EQ(Form.pmManager->text(), QStringLiteral("&User Manager..."));
    EXPECT_EQ(Form.PopupMenu().defaultAction(), Form.pmManager);
    EXPECT_EQ(Form.pmExit->text(), QStringLiteral("&Exit Quillon"));
    // Connection needs some user, while sign-in and sign-out exclude each other. For example,
    // usInactive enables connection and sign-in but not sign-out. The manager, About and exit
    // items stay enabled in all three states.
    const struct
    {
        UserState state;
        bool connection, signIn, signOut;
    } cases[] = {
        {usNoUser, false, false, false},
        {usInactive, true, true, false},
        {usActive, true, false, true},
    };
    for (const auto &c : cases) {
        Session.State = c.state;
        Controller.TipUpdaterTimer();
        EXPECT_EQ(Form.pmConnection->isEnabled(), c.connection) << "state " << c.state;
        EXPECT_EQ(Form.pmSignIn->isEnabled(), c.signIn) << "state " << c.state;
        EXPECT_EQ(Form.pmSignOut->isEnabled(), c.signOut) << "state " << c.state;
        EXPECT_TRUE(Form.pmManager->isEnabled());
        EXPECT_TRUE(Form.pmAbout->isEnabled());
        EXPECT_TRUE(Form.pmExit->isEnabled());
    }
}

TEST_F(TrayWindowTest, TipReachesTrayIcon)
{
    Session.SignedIn(QStringLiteral("home.example.net"));
    Controller.TipUpdaterTimer();
    // The tip has two lines separated by a line feed and then a carriage return, in that order.
    // The state follows the domain in brackets without a space.
    EXPECT_EQ(Form.TrayIcon().Tip(), QStringLiteral("Quillon Service\n\rhome.example.net[Online]"));
}

TEST_F(TrayWindowTest, ExitRefusedWithMessageWhileToolRegistered)
{
    Form.show();
    // One registered tool is enough to refuse the exit: the window stays visible and the user only
    // gets a notice.
    Tools = 1;
    Form.pmExitClick();
    EXPECT_TRUE(Form.isVisible());
    const auto shown = TMessageBox::TakeShown();
    // Asserted rather than expected, because the next lines index the first entry.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Please close UserManager first"));
    EXPECT_EQ(shown[0].Icon, QMessageBox::Information);
    // With the tool gone the same click hides the window and adds no message.
    Tools = 0;
    Form.pmExitClick();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

TEST_F(TrayWindowTest, ExitWhileClientsHoldObjectsAsksWhetherToCloseAnyway)
{
    // Captured by reference, so later assignments change the count that the controller reads at
    // the next exit.
    int objects = 1;
    Controller.SetObjectCount([&objects] { return objects; });
    Form.show();
    // The answer has to be set before the click, because the question is asked and answered inside
    // that call.
    TMessageBox::SetNextAnswer(QMessageBox::No);
    Form.pmExitClick();
    EXPECT_TRUE(Form.isVisible());
    auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Warning);
    EXPECT_EQ(shown[0].Text, TSvcController::CloseAnywayQuestion());

    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    Form.pmExitClick();
    EXPECT_FALSE(Form.isVisible());
    // The question was asked again, and this time the answer Yes let the exit go ahead.
    EXPECT_EQ(TMessageBox::TakeShown().size(), 1);

    // Nobody holds anything: no question.
    objects = 0;
    // The previous exit hid the form. Without showing it again, the check below would pass even if
    // the click did nothing.
    Form.show();
    Form.pmExitClick();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

TEST_F(TrayWindowTest, SignInErrorGoesToErrorBox)
{
    Session.SignInError = QStringLiteral("No route to the service");
    Form.pmSignInClick();
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    // The box adds the closing full stop that the session's error text lacks.
    EXPECT_EQ(shown[0].Text, QStringLiteral("No route to the service."));
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
}

TEST_F(TrayWindowTest, ManagerAndDoubleClickStartPelloryInInstallFolder)
{
    TempFolder install;
    TempFolder machine;
    // Write does not create parent folders, so this one must exist first.
    QDir().mkpath(machine.File(QStringLiteral("Brevant")));
    // The configuration leads the manager click to the install folder, and the variable set below
    // leads it to the configuration.
    machine.Write(QStringLiteral("Brevant/Quillon.conf"),
                  "[General]\nInstall Path=" + install.Path().toUtf8() + "\n");
    // Each start appends its working directory to a file with a relative name. The file therefore
    // turns up in the install folder only if the program was started there, and its line count is
    // the number of starts.
    install.Script(QStringLiteral("pellory"), "pwd >> started\n");
    ScopedEnv machineDir("QUILLON_MACHINE_DIR", machine.Path());
    const QString started = install.File(QStringLiteral("started"));
    // Counts line ends rather than bytes, so a half-written line is not taken for a start. After
    // ten seconds it returns whatever is there, and the comparison then fails showing the actual
    // lines.
    auto waitForLines = [&](int lines) {
        const QDeadlineTimer deadline(10000);
        while (TempFolder::Read(started).count('\n') < lines && !deadline.hasExpired())
            QTest::qWait(20);
        return QString::fromUtf8(TempFolder::Read(started)).split(u'\n', Qt::SkipEmptyParts);
    };
    Form.pmManagerClick();
    EXPECT_EQ(waitForLines(1), QStringList{install.Path()});
    // The signal is raised directly, since no real tray is needed to test what it is connected to.
    // The file then holds two lines, one for each start.
    Q_EMIT Form.TrayIcon().dblClick();
    EXPECT_EQ(waitForLines(2), (QStringList{install.Path(), install.Path()}));
}

TEST(TrayIcon, AClickCountsAsDoubleOnlyWhereTheTrayReportsNoDoubleClicks)
{
    for (const bool singleClicksOnly : {false, true}) {
        TTrayIcon icon;
        // Reports no tray, which keeps the result independent of the desktop the test runs on.
        icon.SetTrayAvailable([] { return false; });
        icon.SetSingleClicksOnly(singleClicksOnly);
        int opened = 0;
        QObject::connect(&icon, &TTrayIcon::dblClick, [&opened] { ++opened; });
        // The Qt tray icon is a child of the wrapper, so the test can raise its activation signal
        // as the desktop would.
        auto *tray = icon.findChild<QSystemTrayIcon *>();
        ASSERT_NE(tray, nullptr);
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
        // In single-click mode the count runs 1, 2, 2 over the three activations, otherwise 0, 1,
        // 1. A double click opens in both modes and a context click in neither.
        EXPECT_EQ(opened, singleClicksOnly ? 1 : 0) << singleClicksOnly;
        Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
        EXPECT_EQ(opened, singleClicksOnly ? 2 : 1) << singleClicksOnly;
        Q_EMIT tray->activated(QSystemTrayIcon::Context);
        EXPECT_EQ(opened, singleClicksOnly ? 2 : 1) << singleClicksOnly;
    }
}

TEST(TrayIcon, LongTipsAreCut)
{
    // Up to 63 characters pass unchanged, while anything longer is cut to 62. A tip of 64
    // therefore loses two characters, not one.
    const struct
    {
        int length;
        int shown;
    } cases[] = {{10, 10}, {63, 63}, {64, 62}, {200, 62}};
    for (const auto &c : cases) {
        TTrayIcon icon;
        icon.SetTrayAvailable([] { return false; });
        const QString tip(c.length, u'x');
        icon.SetTip(tip);
        EXPECT_EQ(icon.Tip(), tip.left(c.shown)) << "length " << c.length;
    }
}

// A failed update clears both the active and the added state. Availability coming back is not
// enough by itself: the icon returns when SetActive is called again.
TEST(TrayIcon, LostIconComesBackOnNextActivation)
{
    bool available = true;
    TTrayIcon icon;
    icon.SetTrayAvailable([&] { return available; });
    icon.SetActive(false);
    icon.SetActive(true);
    EXPECT_TRUE(icon.Added());
    available = false; // the tray went away: the next update fails
    icon.SetTip(QStringLiteral("changed"));
    EXPECT_FALSE(icon.Active());
    EXPECT_FALSE(icon.Added());
    available = true;
    icon.SetActive(true); // what every tip tick does
    EXPECT_TRUE(icon.Added());
}

TEST(TrayIcon, WithoutTrayStaysInactiveUntilOneAppears)
{
    bool available = false;
    TTrayIcon icon;
    icon.SetTrayAvailable([&] { return available; });
    // Setting a picture does not activate the icon while the tray is unavailable, and it is not
    // treated as an error.
    icon.SetIcon(TSvcForm::TrayImage(0));
    EXPECT_FALSE(icon.Active());
    EXPECT_FALSE(icon.Added());
    available = true;
    icon.SetActive(true);
    EXPECT_TRUE(icon.Added());
}

class AboutFormTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InstallTarnwickText(); }
    void SetUp() override { TMessageBox::TakeShown(); }

    TempFolder AppDir;
    // Declared after the folder because it needs its path. It is also destroyed first, so the
    // variable never points to a removed folder.
    ScopedEnv App{"QUILLON_APP_DIR", AppDir.Path()};
    FakeHostSession Session;
};

TEST_F(AboutFormTest, PictureSetsSizeAndLabelsShowVersionMakerHomePage)
{
    // The test environment must set this variable to the source tree. Otherwise the copy fails and
    // the assertion ends the test.
    const QString source = qEnvironmentVariable("QUILLON_SOURCE_DIR") + "/assets/About.bmp";
    ASSERT_TRUE(QFile::copy(source, AppDir.File(QStringLiteral("About.bmp"))));
    Session.Version = QStringLiteral("2.5.1");
    TAboutForm about(Session);
    EXPECT_EQ(about.size(), QPixmap(source).size());
    EXPECT_EQ(about.ui().labVersion->text(), QStringLiteral("Version 2.5.1"));
    EXPECT_EQ(about.ui().labCompany->text(), LoadResText(TarnwickText::MakerName));
    EXPECT_EQ(about.ui().labHomePage->text(), LoadResText(TarnwickText::HomePage));
    EXPECT_EQ(about.ui().labVersion->pos(), QPoint(16, 80));
    EXPECT_EQ(about.ui().labState->pos(), QPoint(16, 180));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quillon"));
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());

    // The error is set after the form was built, so this shows that the state label is filled when
    // the form is shown, not in the constructor.
    Session.Error = QStringLiteral("Service Initialization :\rno profile");
    about.show();
    EXPECT_EQ(about.ui().labState->text(), Session.Error);
}

TEST_F(AboutFormTest, MissingPictureShowsErrorAndKeepsDesignTexts)
{
    // The folder is still empty here. The constructor must not throw: it reports the missing file
    // in a box, and the labels keep the texts from the form design.
    TAboutForm about(Session);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("About.bmp"))) << qPrintable(shown[0].Text);
    EXPECT_EQ(about.ui().labVersion->text(), QStringLiteral("labVersion"));
    EXPECT_EQ(about.ui().labHomePage->text(), QStringLiteral("labHomePage"));
}

// Receives the addresses that the About box asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;
public Q_SLOTS:
    // Called by name through the meta-object system, so it has to remain a slot with a single QUrl
    // parameter.
    void open(const QUrl &url) { Opened.append(url); }
};

TEST_F(AboutFormTest, ClickOnHomePageOpensIt)
{
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QUILLON_SOURCE_DIR") + "/assets/About.bmp",
                            AppDir.File(QStringLiteral("About.bmp"))));
    UrlCatcher catcher;
    // Catches https addresses before they reach a browser. The handler is removed again before the
    // checks, because an assertion that returned early would otherwise leave it pointing to a
    // destroyed catcher.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    TAboutForm about(Session);
    about.show();
    QTest::mouseClick(about.ui().labHomePage, Qt::LeftButton, {}, QPoint(5, 5));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_EQ(catcher.Opened[0], QUrl(LoadResText(TarnwickText::HomePage)));
}

TEST(SkinnedForm, SourcePictureSetsClientSizeAndShowsThroughLabels)
{
    TBGForm form;
    EXPECT_EQ(form.GetBackground(), nullptr);
    // A small first source comes before the real one, to show that the later source decides both
    // the size and the background.
    QPixmap first(10, 10);
    first.fill(Qt::blue);
    (new TBGSource(&form))->SetBitmap(first);
    QPixmap picture(605, 441);
    picture.fill(QColor(200, 30, 30));
    auto *source = new TBGSource(&form);
    source->SetBitmap(picture);
    EXPECT_EQ(form.size(), QSize(605, 441));
    ASSERT_NE(form.GetBackground(), nullptr);
    EXPECT_EQ(form.GetBackground()->cacheKey(), source->Bitmap().cacheKey()); // the last source

    // The text is a single space, so nothing hides the background. The sampled point (30, 25) lies
    // inside the label and must show the picture's colour.
    auto *label = new TBGLabel(QStringLiteral(" "), &form);
    label->setGeometry(20, 20, 80, 20);
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 25), QColor(200, 30, 30));
}

TEST(SkinnedForm, MissingPictureFileIsAnError)
{
    TBGSource source;
    // The source itself throws, whereas the About box turns the same failure into a message.
    EXPECT_THROW(source.LoadFromFile(QStringLiteral("/nonexistent/About.bmp")), QuillonError);
}

} // namespace

#include "TrayWindowTest.moc"
