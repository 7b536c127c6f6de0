/*
 * Drives a real Pellory window against a running Tarnwick and checks what a person would see:
 * texts, enabled controls, message boxes and beeps, along with the calls that reach Tarnwick. A
 * click in the window shows up in the recorder's Calls, while a change made through Rig.Other()
 * stays out of them and reaches the window by its state timer. Checks straight after a click
 * therefore expect the result at once, and those inside WaitFor allow for a few ticks. Answers to
 * message boxes are set before the click that raises them, and the boxes are taken afterwards.
 */
#include "client/TarnwickDBus.h"
#include "common/Common.h"
#include "common/QuillonError.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tests/automation/Waiting.h"
#include "tests/tool/PelloryRig.h"
#include "tests/tool/PelloryServiceRelay.h"
#include "tests/tool/PelloryWindowFixture.h"
#include "tool/PelloryText.h"
#include "tool/TCnfgMain.h"
#include "tool/TPageOptions.h"
#include "tool/TPageUser.h"
#include "ui_TPageOptions.h"
#include "ui_TPageUser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Both helpers look the page up in the current window, so they need OpenWindow to have run, and
// the references they return end with that window.
class PelloryWindowTest : public PelloryWindowFixture
{
protected:
    TPageUser &UserPage() { return *Window->Pages().Instance<TPageUser>(PageId::User); }
    Ui::TPageUser &UserForm() { return UserPage().Form(); }
};

TEST_F(PelloryWindowTest, WithoutAUserTheUserPageShowsNothingToEditAndTheHintsBlink)
{
    OpenWindow();
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Quillon User Profile"));
    EXPECT_EQ(Window->size(), QSize(605, 441));
    // Going online can take far longer than a few ticks, hence the 30 seconds instead of
    // FewTicksMs. The labels are read after it, when the page has had at least one refresh from
    // Tarnwick.
    ASSERT_TRUE(WaitFor(
        [&] { return UserForm().labNetwork->text() == Text(PelloryText::NetOnline); }, 30000));
    for (QLabel *label : {UserForm().labDomain, UserForm().labUserName, UserForm().labEmail})
        EXPECT_EQ(label->text(), QStringLiteral("N/A"));
    EXPECT_FALSE(UserForm().GroupCurUser->isEnabled());
    EXPECT_FALSE(UserForm().btnSign->isEnabled());
    EXPECT_EQ(UserForm().btnSign->text(), QStringLiteral("&Sign In"));
    EXPECT_TRUE(UserForm().BGGroupBox1->isEnabled());
    EXPECT_FALSE(Button("btnApply")->isEnabled());

    // Raising the timeout by name runs one blink step without waiting for the interval. The timer
    // may already have fired, so the test compares with the phase it finds and does not assume
    // one; the two images must stay in step.
    const bool hidden = UserForm().ImageKey->isHidden();
    QMetaObject::invokeMethod(&UserPage().HintTimer(), "timeout");
    EXPECT_NE(UserForm().ImageKey->isHidden(), hidden);
    EXPECT_EQ(UserForm().ImageReg->isHidden(), UserForm().ImageKey->isHidden());
    EXPECT_EQ(Beeps, 0);
}

TEST_F(PelloryWindowTest, ChangeUserShowsItsMessageAndTheNewUserWithinATick)
{
    OpenWindow();
    ASSERT_TRUE(WaitFor(
        [&] { return UserForm().labNetwork->text() == Text(PelloryText::NetOnline); }, 30000));
    UserForm().edtRegKey->setText(Rig.Key);
    // The box comes up inside the click, so its answer has to be waiting beforehand. Once the
    // click returns, TakeShown holds that one box.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(UserForm().btnChange);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral("User has been changed successfully!"));
    EXPECT_EQ(shown[0].Icon, QMessageBox::Information);
    EXPECT_EQ(shown[0].Title, TMessageBox::ApplicationTitle());

    // The click changes the user in Tarnwick; the labels follow when a tick notices, so they are
    // waited for.
    ASSERT_TRUE(
        WaitFor([&] { return UserForm().labDomain->text() == QLatin1String(PelloryRig::Domain); },
                FewTicksMs));
    EXPECT_EQ(UserForm().labEmail->text(), QLatin1String(PelloryRig::Email));
    EXPECT_TRUE(UserForm().GroupCurUser->isEnabled());
    EXPECT_TRUE(UserForm().btnSign->isEnabled());
    // The key never shows up anywhere else in the window's texts.
    EXPECT_FALSE(UserForm().labDomain->text().contains(Rig.Key));
}

TEST_F(PelloryWindowTest, SignButtonSignsOutAndInAndFollowsTheState)
{
    ActiveAccountInWindow();
    // Signs in through the other client if needed. Done through the window's connection, it would
    // add a SignIn to the recorder and spoil the exact list of calls checked at the end.
    if (Rig.UserState() != TarnwickDBus::usActive)
        Rig.Other().SignIn();
    ASSERT_TRUE(WaitFor([&] { return UserForm().btnSign->text() == QStringLiteral("&Sign Out"); },
                        FewTicksMs));
    Click(UserForm().btnSign);
    // There is no wait here: the button must have its new text when the click returns, not a tick
    // later.
    EXPECT_EQ(UserForm().btnSign->text(), QStringLiteral("&Sign In"));
    EXPECT_EQ(Rig.UserState(), TarnwickDBus::usInactive);
    Click(UserForm().btnSign);
    EXPECT_EQ(UserForm().btnSign->text(), QStringLiteral("&Sign Out"));
    EXPECT_EQ(Rig.UserState(), TarnwickDBus::usActive);
    EXPECT_EQ(Rig.Recorder()->Calls.join(u' '), QStringLiteral("SignOut SignIn"));
}

TEST_F(PelloryWindowTest, AUserAppearingElsewhereLoadsBothFragmentsAndRefreshesThePage)
{
    OpenWindow();
    ASSERT_TRUE(WaitFor(
        [&] { return UserForm().labNetwork->text() == Text(PelloryText::NetOnline); }, 30000));
    EXPECT_FALSE(State->HasUserInfo());
    // The account appears after the window opened without one, so the window can learn of it by
    // polling alone.
    Rig.MakeAccountActive();
    ASSERT_TRUE(
        WaitFor([&] { return UserForm().labDomain->text() == QLatin1String(PelloryRig::Domain); },
                FewTicksMs));
    EXPECT_TRUE(State->HasUserInfo());
    EXPECT_TRUE(State->HasLocalSetting());
    EXPECT_EQ(State->UserInfoFragment().Domain(), QLatin1String(PelloryRig::Domain));
}

TEST_F(PelloryWindowTest, ATickReadsEachValueOnceAndTheStateAnnouncesOnlyChanges)
{
    ActiveAccountInWindow();
    // With the timer stopped, ticks happen just where the test calls StateTimerTimer, which makes
    // the reads countable.
    Window->StateTimer().stop();
    if (Rig.UserState() != TarnwickDBus::usActive)
        Rig.Other().SignIn();
    // This tick takes in whatever is still pending, such as the sign-in above. The spies and the
    // zeroed counters come after it, so they see the next tick alone.
    Window->StateTimerTimer();
    QSignalSpy network(State.get(), &TToolState::NetworkChanged);
    QSignalSpy user(State.get(), &TToolState::UserStateChanged);
    QSignalSpy fragments(State.get(), &TToolState::FragmentsChanged);
    RecordingUserManager &recorder = *Rig.Recorder();
    recorder.OnlineReads = recorder.UserStateReads = 0;

    Window->StateTimerTimer();
    EXPECT_EQ(recorder.OnlineReads, 1);
    EXPECT_EQ(recorder.UserStateReads, 1);
    EXPECT_EQ(network.count() + user.count() + fragments.count(), 0) << "nothing changed";

    // Signing out through the other client leaves the window unaware until its next tick, which
    // must announce the change once. A further tick finds the same state and must leave the count
    // at 1.
    Rig.Other().SignOut();
    Window->StateTimerTimer();
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.at(0).at(0).toInt(), TarnwickDBus::usInactive);
    EXPECT_EQ(UserForm().btnSign->text(), QStringLiteral("&Sign In"));
    EXPECT_TRUE(UserForm().btnSign->isEnabled());
    EXPECT_EQ(network.count() + fragments.count(), 0);
    Window->StateTimerTimer();
    EXPECT_EQ(user.count(), 1);
}

TEST_F(PelloryWindowTest, ApplyFollowsChangesAndASuccessfulApplySavesThem)
{
    ActiveAccountInWindow();
    TPicBtn *apply = Button("btnApply");
    EXPECT_FALSE(apply->isEnabled());
    State->SetUserModified(true);
    ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }, FewTicksMs));
    // With both marks set, one Apply has to save both parts: the settings first, then the user
    // with the remote save, as the recorded order shows.
    State->SetSettingsModified(true);
    Click(apply);
    EXPECT_EQ(Rig.Recorder()->Calls.join(u' '), QStringLiteral("SaveSetting SaveUser(remote)"));
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    EXPECT_FALSE(State->UserInfoFragment().Modified());
    // Apply is switched off by a later tick, not by the click, so this waits.
    ASSERT_TRUE(WaitFor([&] { return !apply->isEnabled(); }, FewTicksMs));
    EXPECT_TRUE(Window->isVisible()) << "Apply closed the window";
}

TEST_F(PelloryWindowTest, OkWithNothingChangedSavesNothingAndCloses)
{
    ActiveAccountInWindow();
    Click(Button("btnOK"));
    EXPECT_TRUE(Rig.Recorder()->Calls.isEmpty()) << qPrintable(Rig.Recorder()->Calls.join(u' '));
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(PelloryWindowTest, CancelSavesNothing)
{
    ActiveAccountInWindow();
    // Both marks are set so that a save of either part would show up in Calls.
    State->SetUserModified(true);
    State->SetSettingsModified(true);
    Click(Button("btnCancel"));
    EXPECT_TRUE(Rig.Recorder()->Calls.isEmpty());
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(PelloryWindowTest, AFailingSaveShowsUpdateErrorAndKeepsApplyEnabled)
{
    ActiveAccountInWindow();
    TPicBtn *apply = Button("btnApply");
    // The service refuses an address it cannot publish.
    State->UserInfoFragment().SetDomain(QStringLiteral("not a domain!"));
    State->SetUserModified(true);
    ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }, FewTicksMs));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(apply);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Warning);
    EXPECT_TRUE(shown[0].Text.startsWith(QLatin1String("Update Error: ")))
        << qPrintable(shown[0].Text);
    // Some text must follow the prefix; a bare "Update Error: " would tell the person nothing.
    EXPECT_GT(shown[0].Text.size(), QStringLiteral("Update Error: ").size());
    EXPECT_TRUE(State->UserInfoFragment().Modified());
    // About five ticks of 100 ms pass, enough to show that none of them takes the failed change
    // for saved and switches Apply off.
    QTest::qWait(500);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(Window->isVisible());
}

TEST_F(PelloryWindowTest, TheUserDisappearingReleasesBothFragments)
{
    OpenWindow();
    ASSERT_TRUE(WaitFor(
        [&] { return UserForm().labNetwork->text() == Text(PelloryText::NetOnline); }, 30000));
    // Fragments left from a user that Tarnwick no longer has.
    State->BindFragments(
        QStringLiteral(
            "<UserInfo Modified=\"-1\"><Domain>gone.quillon.example</Domain></UserInfo>"),
        QStringLiteral("<LocalSetting><Host>x</Host></LocalSetting>"));
    ASSERT_TRUE(
        WaitFor([&] { return !State->HasUserInfo() && !State->HasLocalSetting(); }, FewTicksMs));
    EXPECT_EQ(UserForm().btnSign->text(), QStringLiteral("&Sign In"));
    EXPECT_FALSE(UserForm().btnSign->isEnabled());
    EXPECT_FALSE(Button("btnApply")->isEnabled());
}

// A person's Exit in the tray stays done: the window says once that Tarnwick is gone, never has
// the bus start it, and carries on with a Tarnwick started again.
TEST_F(PelloryWindowTest, TarnwickStoppedUnderTheWindowIsWaitedForNotStarted)
{
    ActiveAccountInWindow();
    // Counts the announcements that Tarnwick is gone and ignores those that it is back, so the
    // count must stay at 1 through the restart as well.
    int notices = 0;
    QObject::connect(State.get(), &TToolState::TarnwickRunningChanged, Window.get(),
                     [&](bool running) { notices += running ? 0 : 1; });
    QLabel &notice = Window->TarnwickNotice();
    EXPECT_FALSE(notice.isVisible());

    Rig.StopTarnwick();
    ASSERT_TRUE(WaitFor([&] { return notice.isVisible(); }, FewTicksMs));
    EXPECT_EQ(notice.text(), Text(PelloryText::TarnwickNotRunning));
    // Five seconds of ticks and a failing action start no Tarnwick.
    try {
        State->UserManagerConn().SignIn();
        ADD_FAILURE() << "an action succeeded without Tarnwick";
    } catch (const QuillonError &error) {
        EXPECT_FALSE(error.message().contains(QStringLiteral("org.freedesktop")))
            << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(QStringLiteral("was not provided")));
    }
    QElapsedTimer waited;
    waited.start();
    // Looks at the bus about every 100 ms, so a Tarnwick that started and kept its name for a
    // while is caught within the five seconds, not just at their end.
    while (waited.elapsed() < 5000) {
        ASSERT_FALSE(Rig.TarnwickOnBus()) << "a Tarnwick was started for the window";
        QTest::qWait(100);
    }
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(Beeps, 0) << "the gone Tarnwick is told once, not at every tick";
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    EXPECT_TRUE(Window->isVisible());

    // The restarted Tarnwick knows a changed account: the page shows it once it is back.
    QFile profile(Rig.UserProfilePath());
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    QByteArray text = profile.readAll();
    profile.close();
    ASSERT_TRUE(text.contains(">Owner<"));
    text.replace(">Owner<", ">Owner Again<");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write(text);
    profile.close();

    // A fatal assertion inside StartTarnwick returns from that method alone; this wrapper ends the
    // test too.
    ASSERT_NO_FATAL_FAILURE(Rig.StartTarnwick());
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(WaitFor([&] { return !notice.isVisible(); }, FewTicksMs));
    EXPECT_TRUE(WaitFor(
        [&] { return UserForm().labUserName->text() == QStringLiteral("Owner Again"); },
        FewTicksMs))
        << UserForm().labUserName->text().toStdString();
    // The two waits could take 3000 ms each; together they must stay under that.
    EXPECT_LT(back.elapsed(), FewTicksMs);
    EXPECT_EQ(notices, 1);

    // Actions go to the new Tarnwick.
    ASSERT_TRUE(WaitFor([&] { return Rig.UserState() == TarnwickDBus::usActive; }, 30000));
    ASSERT_TRUE(WaitFor(
        [&] { return UserForm().btnSign->text() == Text(PelloryText::SignOut); }, FewTicksMs));
    Click(UserForm().btnSign);
    EXPECT_TRUE(WaitFor([&] { return Rig.UserState() == TarnwickDBus::usInactive; }, 10000));
    for (const auto &shown : TMessageBox::TakeShown())
        ADD_FAILURE() << "a message box: " << shown.Text.toStdString();
}

TEST_F(PelloryWindowTest, PageButtonsSwitchPagesAndTheCheckedOneDoesNothing)
{
    ActiveAccountInWindow();
    TPicBtn *user = Button("btnUser");
    TPicBtn *options = Button("btnOptions");
    EXPECT_TRUE(user->Checked());
    Click(options);
    auto *optionsPage = Window->Pages().Instance<TPageOptions>(PageId::Options);
    ASSERT_NE(optionsPage, nullptr);
    EXPECT_TRUE(optionsPage->isVisible());
    EXPECT_FALSE(UserPage().isVisible());
    // CurrentPage is compared as an IPageWrapper pointer, so the page is cast to that interface
    // first.
    EXPECT_EQ(Window->Pages().CurrentPage(), static_cast<IPageWrapper *>(optionsPage));
    EXPECT_FALSE(user->Checked());

    // A page that is not refreshed keeps what it shows.
    optionsPage->Form().cmbServer->setEditText(QStringLiteral("untouched"));
    // With signals blocked, the check box changes without the page passing the change on, so box
    // and settings now disagree. If the click on the checked button refreshed the page, the box
    // would jump back to the stored value.
    optionsPage->Form().chkAutoConnect->blockSignals(true);
    optionsPage->Form().chkAutoConnect->setChecked(
        !optionsPage->Form().chkAutoConnect->isChecked());
    optionsPage->Form().chkAutoConnect->blockSignals(false);
    const bool autoConnect = optionsPage->Form().chkAutoConnect->isChecked();
    Click(options);
    EXPECT_EQ(optionsPage->Form().chkAutoConnect->isChecked(), autoConnect);
    EXPECT_TRUE(options->Checked());

    Click(user);
    EXPECT_FALSE(optionsPage->isVisible());
    EXPECT_TRUE(UserPage().isVisible());
    EXPECT_EQ(Window->Pages().CurrentPage(), static_cast<IPageWrapper *>(&UserPage()));
}

TEST_F(PelloryWindowTest, ResendKeyMailsTheKeyAndAFailureShowsTarnwicksText)
{
    OpenWindow();
    ASSERT_TRUE(WaitFor(
        [&] { return UserForm().labNetwork->text() == Text(PelloryText::NetOnline); }, 30000));
    // The service may have sent mail before this point, so the test looks for one more than the
    // count taken here. The wait accepts one or more; the exact comparison after it catches a
    // second mail.
    const qsizetype mails = Rig.Service.Mails().size();
    UserForm().edtDomain->setText(QLatin1String(PelloryRig::Domain));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(UserForm().labForgotKey, Qt::LeftButton);
    auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text(PelloryText::KeySent));
    // The service sends its mail from a queue, a moment after the answer.
    EXPECT_TRUE(WaitFor([&] { return Rig.Service.Mails().size() >= mails + 1; }, 10000));
    EXPECT_EQ(Rig.Service.Mails().size(), mails + 1);

    // An empty domain makes the request fail, and the message box must carry the text of that
    // failure unchanged.
    UserForm().edtDomain->clear();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(UserForm().labForgotKey, Qt::LeftButton);
    shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Specified domain cannot be empty."));
}

// Page stays null until OpenOptions has run, and Form() goes through it, so a test calls
// OpenOptions or sets Page itself before using the form.
class OptionsPageTest : public PelloryWindowTest
{
protected:
    void OpenOptions()
    {
        ActiveAccountInWindow();
        Click(Button("btnOptions"));
        Page = Window->Pages().Instance<TPageOptions>(PageId::Options);
        ASSERT_NE(Page, nullptr);
    }
    Ui::TPageOptions &Form() { return Page->Form(); }
    TPageOptions *Page = nullptr;
};

TEST_F(OptionsPageTest, HeartBeatPicksTheTrackBarPosition)
{
    OpenOptions();
    struct Row
    {
        qint32 HeartBeat;
        int Position; // -1: stays where it was
    };
    // The rows sit on the borders between positions: 450, halfway from 300 to 600, still gives 2
    // and 451 gives 1; 750, halfway from 600 to 900, still gives 1 and 751 gives 0. The values 0,
    // 1000 and -5 must leave the bar alone.
    const Row rows[] = {{300, 2}, {450, 2}, {451, 1}, {600, 1},   {750, 1},
                        {751, 0}, {900, 0}, {0, -1},  {1000, -1}, {-5, -1}};
    for (const Row &row : rows) {
        // A row that expects no move starts at 1, so a fall back to 0 would be noticed: for 1000
        // the bar is put at 1 and must still read 1. For 300 it starts at 0 and must move to 2.
        const int before = (row.Position == -1) ? 1 : 0;
        // Blocked signals keep this placing of the bar from being written to the settings, which
        // would spoil the check after the loop that filling the page changes nothing.
        Form().tbSpeed->blockSignals(true);
        Form().tbSpeed->setValue(before);
        Form().tbSpeed->blockSignals(false);
        State->LocalSettingFragment().SetHeartBeat(row.HeartBeat);
        Page->Refresh();
        EXPECT_EQ(Form().tbSpeed->value(), row.Position == -1 ? before : row.Position)
            << "HeartBeat " << row.HeartBeat;
    }
    EXPECT_FALSE(State->SettingsModified()) << "filling the page counted as a change";
}

TEST_F(OptionsPageTest, LowWritesNineHundredAndApplyFollows)
{
    OpenOptions();
    // A heartbeat of 300 puts the bar at 2, so setting it to 0 is a real move; a slider that
    // already stood at 0 would send no signal and nothing would be written.
    State->LocalSettingFragment().SetHeartBeat(300);
    Page->Refresh();
    Form().tbSpeed->setValue(0);
    EXPECT_EQ(State->LocalSettingFragment().HeartBeat(), 900);
    EXPECT_TRUE(State->SettingsModified());
    ASSERT_TRUE(WaitFor([&] { return Button("btnApply")->isEnabled(); }, FewTicksMs));
    Click(Button("btnApply"));
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    EXPECT_TRUE(Rig.Recorder()->Calls.contains(QStringLiteral("SaveSetting")));
    // Reading through the other client shows that 900 arrived in Tarnwick and not just in the
    // window's fragment.
    const QString saved = Rig.Other().LoadSetting();
    EXPECT_TRUE(saved.contains(QLatin1String("<HeartBeat>900</HeartBeat>"))) << qPrintable(saved);
}

TEST_F(OptionsPageTest, HostsComeFromTheProfileAndAnUnknownHostSelectsNothing)
{
    OpenOptions();
    ASSERT_EQ(Form().cmbServer->count(), 2);
    EXPECT_EQ(Form().cmbServer->currentText(), Rig.Service.Host());
    // This host is not among the two in the list, so the refresh leaves the box without a
    // selection. Toggling an unrelated check box then stores the host along with the rest, and the
    // name set here gives way to an empty string.
    State->LocalSettingFragment().SetHost(QStringLiteral("elsewhere.quillon.example"));
    Page->Refresh();
    EXPECT_EQ(Form().cmbServer->currentIndex(), -1);
    // The first change writes what the box shows: nothing.
    Form().chkAutoConnect->toggle();
    EXPECT_EQ(State->LocalSettingFragment().Host(), QString());
}

TEST_F(OptionsPageTest, UncheckingAutoRunUnchecksAndDisablesTheServiceBox)
{
    // Set before the page opens, because the page fills its boxes from what is installed at that
    // time.
    Rig.Services.Installed = true;
    OpenOptions();
    EXPECT_TRUE(Form().chkAutoRun->isChecked());
    EXPECT_TRUE(Form().chkService->isChecked());
    EXPECT_TRUE(Form().chkService->isEnabled());
    Form().chkAutoRun->click();
    EXPECT_FALSE(Form().chkService->isChecked());
    EXPECT_FALSE(Form().chkService->isEnabled());
    ASSERT_NE(State->ServiceOptions(), nullptr);
    EXPECT_FALSE(State->ServiceOptions()->AutoRun);
    EXPECT_FALSE(State->ServiceOptions()->Service);
    EXPECT_TRUE(State->SettingsModified());

    ASSERT_TRUE(WaitFor([&] { return Button("btnApply")->isEnabled(); }, FewTicksMs));
    // Turning both options off must end in a single command. The commands are joined with a bar,
    // so a second one would make the comparison fail.
    Click(Button("btnApply"));
    EXPECT_EQ(Rig.RootRunner.Commands.join(u'|'),
              QStringLiteral("/opt/quillon/tarnwick -Uninstall"));
}

TEST_F(OptionsPageTest, WithoutAServiceManagerTheServiceBoxStaysDisabled)
{
    Rig.ServiceManagerPresent = false;
    OpenOptions();
    EXPECT_FALSE(Form().chkService->isEnabled());
    // This click turns auto-run on, and even then the service box must stay disabled, as there is
    // no service manager to install into.
    Form().chkAutoRun->click();
    EXPECT_TRUE(Form().chkAutoRun->isChecked());
    EXPECT_FALSE(Form().chkService->isEnabled());
}

TEST_F(OptionsPageTest, WithoutAUserOnlyTheStartUpOptionsWork)
{
    // OpenOptions would make the account active, so this test opens the window and fetches the
    // page itself.
    OpenWindow();
    Click(Button("btnOptions"));
    Page = Window->Pages().Instance<TPageOptions>(PageId::Options);
    ASSERT_NE(Page, nullptr);
    EXPECT_FALSE(Form().GroupServer->isEnabled());
    EXPECT_FALSE(Form().GroupSpeed->isEnabled());
    EXPECT_TRUE(Form().BGGroupBox3->isEnabled());
    Form().chkAutoRun->click();
    EXPECT_TRUE(State->SettingsModified());
    EXPECT_TRUE(State->ServiceOptions()->AutoRun);
}

} // namespace

// A heartbeat whose NotifyOnline the service never answers keeps Tarnwick's remote operation
// running; a window opened meanwhile still loads its fragments and reads the state at once.
TEST_F(PelloryWindowTest, TheWindowLoadsWhileAHeartbeatIsStalled)
{
    // The relay is local to the test and so ends before TearDown. That closes the held connection
    // while Tarnwick is still running, before the rig stops.
    PelloryServiceRelay relay(Rig.Service.Host());
    Rig.MakeAccountActive();
    // The change of user restarted the session, whose detector starts offline.
    ASSERT_TRUE(WaitFor([&] { return Rig.Other().Online(); }, 30000));
    QString setting = Rig.Other().LoadSetting();
    // The stored settings are edited as text: the host becomes the relay's address and the
    // heartbeat 0. Signing out and in again then takes the session through the relay.
    setting.replace(QRegularExpression(QStringLiteral("<Host>[^<]*</Host>")),
                    QStringLiteral("<Host>%1</Host>").arg(relay.Host()));
    setting.replace(QRegularExpression(QStringLiteral("<HeartBeat>\\d+</HeartBeat>")),
                    QStringLiteral("<HeartBeat>0</HeartBeat>"));
    Rig.Other().SaveSetting(setting);
    Rig.Other().SignOut();
    ASSERT_TRUE(Rig.Other().SignIn()) << "the sign-in through the relay failed";
    // Holding starts after the sign-in, so nothing belonging to the sign-in can get stuck.
    relay.HoldNotifyOnline(true);
    // The window must open while a request is really hanging; without this wait it might meet an
    // idle Tarnwick and prove nothing.
    ASSERT_TRUE(WaitFor([&] { return relay.Held() > 0; }, 15000)) << "no heartbeat was sent";

    QElapsedTimer elapsed;
    elapsed.start();
    OpenWindow();
    ASSERT_TRUE(WaitFor([&] { return State->HasUserInfo() && State->HasLocalSetting(); }, 5000))
        << "the window did not load its fragments";
    // The clock started before OpenWindow, so building the window counts too. The wait allows 5000
    // ms, so a load that is merely slow is reported here with its time.
    EXPECT_LT(elapsed.elapsed(), 3000);
    EXPECT_EQ(UserForm().labDomain->text(), QString::fromLatin1(PelloryRig::Domain));

    IUserManager &manager = State->UserManagerConn();
    // These go through the window's own connection. A call that queued behind the stalled
    // heartbeat would overrun its 3 seconds, and the trace names which one it was.
    const struct
    {
        const char *Name;
        std::function<void()> Call;
    } calls[] = {
        {"LoadUser(false)", [&] { manager.LoadUser(false); }},
        {"LoadSetting", [&] { manager.LoadSetting(); }},
        {"UserState", [&] { manager.UserState(); }},
        {"Online", [&] { manager.Online(); }},
        {"Answer", [&] { manager.Answer(); }},
    };
    for (const auto &call : calls) {
        SCOPED_TRACE(call.Name);
        QElapsedTimer one;
        one.start();
        EXPECT_NO_THROW(call.Call());
        EXPECT_LT(one.elapsed(), 3000);
    }
    // A count of 1 means no second NotifyOnline has arrived, so the reads ran beside the first
    // one.
    EXPECT_EQ(relay.Held(), 1) << "the stalled heartbeat ended before the window's reads";
    EXPECT_EQ(Beeps, 0);
}
