/*
 * Drives the tool's window by Tab, Enter, Escape, arrows and accessibility actions, and checks
 * which page, control or message comes of it. A test opens the window with OpenActiveWindow when
 * it needs an account and real focus, or with OpenWindow when no user is to be active. It then
 * sends keys to a widget or calls Act, and reads back the current page, the tool state and the
 * calls the rig's recorder saw. Messages collect in TMessageBox: the answer is set before the step
 * that asks, and TakeShown empties the list, so the next count starts from zero.
 */
#include "common/Common.h"
#include "controls/TBGLabel.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tests/automation/Waiting.h"
#include "tests/tool/PelloryWindowFixture.h"
#include "tool/TBaseFrame.h"
#include "tool/TCnfgMain.h"
#include "tool/TPageUser.h"
#include "ui_TPageUser.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The name a person's Tab lands on: the control's own, else its nearest named parent's (the
// boxes of an IP address editor are the editor).
QString NameOf(const QWidget *control)
{
    // The walk starts at the control itself, so its own name wins over a parent's; a null control
    // skips the loop.
    for (const QWidget *each = control; each; each = each->parentWidget()) {
        if (!each->objectName().isEmpty())
            return each->objectName();
    }
    // Reached for a null control or when nothing up to the top has a name; the empty name then
    // spoils the compared order instead of going unnoticed.
    return {};
}

// Joins only neighbouring repeats: a, a, b, a becomes a, b, a. The boxes of one IP editor give a
// single entry, while a control that is visited again later still shows up as a second one.
void AppendOnce(QStringList &names, const QString &name)
{
    if (names.isEmpty() || names.last() != name)
        names.append(name);
}

// Tells whether Tab could stop here, for the walk along the focus chain, which also holds hidden,
// disabled and mouse-only widgets.
bool IsTabStop(const QWidget *control)
{
    // The policy is tested by its bit because StrongFocus and WheelFocus contain TabFocus too. A
    // widget with a focus proxy hands its focus on, so the proxy is counted instead. isVisible is
    // false as well when a parent is hidden, which drops the controls of the pages not shown.
    return (control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() &&
           control->isVisible() && control->isEnabled();
}

class PelloryKeyboardTest : public PelloryWindowFixture
{
protected:
    // Opens the window with the rig's account active and returns once the window has the keyboard.
    // The policy file is written first, so that it is there before any page is opened.
    void OpenActiveWindow()
    {
        // The policy page shows the program's policy text.
        QFile policy(GetAppPath() + QStringLiteral("UserPolicy.txt"));
        // WriteOnly truncates, so text left by an earlier run cannot remain. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(policy.open(QIODevice::WriteOnly));
        policy.write("Terms of use.\n");
        policy.close();
        ActiveAccountInWindow();
        Window->activateWindow();
        // QApplication::focusWidget is null while no window of the program is active, and the key
        // presses below are sent to that widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    // Tests compare this with Page(id) by address to tell which page is current; visibility is a
    // separate check.
    IPageWrapper *Current() const { return Window->Pages().CurrentPage(); }
    TBaseFrame *Page(PageId id) const { return Window->Pages().Page(id); }
    template <class T> T *In(PageId id, const char *name) const
    {
        // findChild searches the whole page below the frame and gives null when the name or the
        // type T does not match.
        return Page(id)->findChild<T *>(QString::fromLatin1(name));
    }
    Ui::TPageUser &UserForm() const
    {
        return Window->Pages().Instance<TPageUser>(PageId::User)->Form();
    }

    // The controls Tab visits after the last page button up to the window's first bottom
    // control, as Tab presses find them and as the focus chain lists them.
    void ExpectTabOrder(const QStringList &expected)
    {
        // The page's own controls lie between these two buttons in the tab order, so they bound
        // both walks and neither is listed.
        TPicBtn *from = Button("btnOptions");
        TPicBtn *until = Button("btnCompanyDomain");
        QStringList pressed;
        from->setFocus(Qt::TabFocusReason);
        // The limit of 80 presses ends the loop when focus is stuck or never reaches the last
        // button; the comparison then fails instead of the test hanging.
        for (int i = 0; i < 80 && QApplication::focusWidget() != until; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The focus is read again after the press, since the key has moved it; reaching the
            // end button adds no name.
            if (QApplication::focusWidget() != until)
                AppendOnce(pressed, NameOf(QApplication::focusWidget()));
        }
        // Both lists are compared as one std::string each, so a failure prints the two orders in
        // readable form.
        EXPECT_EQ(pressed.join(u' ').toStdString(), expected.join(u' ').toStdString());
        QStringList chained;
        // The focus chain is a ring. Coming back to the start ends the walk even if the end button
        // is not on it.
        for (QWidget *each = from->nextInFocusChain(); each != until && each != from;
             each = each->nextInFocusChain()) {
            if (IsTabStop(each))
                AppendOnce(chained, NameOf(each));
        }
        // The second comparison covers what the key presses cannot: a control that is listed as a
        // tab stop but that Tab did not land on, or the other way round.
        EXPECT_EQ(chained.join(u' ').toStdString(), expected.join(u' ').toStdString());
    }

    // Does to a control what a screen reader would, through its accessibility interface and
    // without mouse or key events. The action is one of the names from QAccessibleActionInterface.
    static void Act(QWidget *control, const QString &action)
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        // Both interfaces are checked before use, so a control without an action interface fails
        // the test instead of crashing it.
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(action);
    }
};

// Opens the pages one after another in the same window and compares each one's tab order with a
// fixed list, then follows Tab out of the page and round to the first page button.
TEST_F(PelloryKeyboardTest, TabVisitsEveryControlAndLinkOfEachPageInTheOrderShown)
{
    OpenActiveWindow();
    struct Case
    {
        const char *Page;
        // A function, because some pages are reached by clicking their button and others are
        // opened by id.
        std::function<void()> Open;
        QStringList Order;
    };
    // The inner function is run later, in the loop, so it keeps its own copies of the window
    // fixture's pointer and the id.
    const auto open = [this](PageId id) { return [this, id] { Window->Pages().Open(id); }; };
    const auto press = [this](const char *button) { return [this, button] { Click(Button(button)); }; };
    // As each page first shows: disabled controls (an OK with nothing to write, the service box
    // without autostart) and the unchecked radio buttons of a group (the arrows move there) are
    // no tab stops.
    const Case cases[] = {
        {"User", open(PageId::User),
         {"btnSign", "labModifyUser", "edtRegKey", "btnChange", "labNewUser", "edtDomain",
          "labForgotKey"}},
        {"DNS", press("btnDns"),
         {"rbFreeName", "edtYourName", "comboxDomain", "edtInterDomain", "cmbTTL", "rbCurrentIP",
          "edtFixedIP", "cmbTemplates", "edtURL", "btnWizard", "tabDnsSettings"}},
        {"records", press("btnRRs"),
         {"sbNewHost", "sbNewCname", "sbNewMX", "rbDelete", "rbProperty", "rbRefresh", "GridRRs"}},
        {"hierarchy", press("btnHierarchy"),
         {"GridParents", "btnParentAdd", "btnParentDel", "GridChildren", "btnChildAdd",
          "btnChildProp", "btnChildDel"}},
        {"options", press("btnOptions"),
         {"cmbServer", "chkAutoConnect", "tbSpeed", "chkAutoRun"}},
        {"host record", open(PageId::HostRecord),
         {"edtName", "edtIP", "cmbTTL", "btnCancel"}},
        {"parent", open(PageId::Parent),
         {"edtDomain", "lstDomains", "chkListMatched", "btnCancel"}},
        {"child", open(PageId::Child),
         {"edtNode", "edtDomain", "lstDomains", "chkListMatched", "btnCancel"}},
        {"wizard", open(PageId::OnlineURL),
         {"cmbProtocol", "cmbServer", "edtPort", "edtDir", "edtFile", "edtURL", "btnOK",
          "btnCancel"}},
        {"policy", open(PageId::UserPolicy), {"MemoPolicy", "btnAgree", "btnDisagree"}},
        {"new user", open(PageId::NewUser),
         {"edtYourName", "comboxDomain", "edtUserName", "edtEmail", "edtEmailConfirm", "edtAnswer",
          "edtAnswerConfirm", "btnCreate", "btnCancel"}},
        {"modify", open(PageId::UserModify),
         {"edtUserName", "btnReload", "labRebuildKey", "edtAnswer", "labResendAnswer", "edtEmail",
          "edtEmailConfirm", "edtQuestion", "edtAnswer2", "edtAnswerConfirm", "btnOK", "btnBack"}},
        {"created", open(PageId::UserCreated), {"labPrimary", "labHomePage", "btnBack"}},
    };
    for (const Case &c : cases) {
        // Names the page in every failure below, including those inside ExpectTabOrder.
        SCOPED_TRACE(c.Page);
        c.Open();
        // A page that reported a problem while opening stops the test here, before a wrong order
        // could hide the cause.
        ASSERT_TRUE(TMessageBox::TakeShown().isEmpty());
        ExpectTabOrder(c.Order);
    }

    // After the page the bottom row, then round to the page buttons (Apply is off: no change).
    Button("btnCompanyDomain")->setFocus(Qt::TabFocusReason);
    QStringList bottom;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        bottom.append(NameOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(bottom, QStringList({"btnOK", "btnCancel", "btnUser"}));
}

// Each link has to work in three ways, be announced as a link and end on the right page; the links
// that call the service must also report the result with the normal cursor back.
TEST_F(PelloryKeyboardTest, LinksOpenByEnterSpaceAndTheScreenReadersPressAction)
{
    OpenActiveWindow();
    const QString pressAction = QAccessibleActionInterface::pressAction();
    struct Case
    {
        const char *Link;
        PageId Opens;
    };
    for (const Case &c : {Case{"labModifyUser", PageId::UserModify},
                          Case{"labNewUser", PageId::UserPolicy}}) {
        SCOPED_TRACE(c.Link);
        // Key codes are positive, so -1 is free to mean the accessibility press action. Two links
        // in three ways make six rounds.
        for (const int how : {int(Qt::Key_Return), int(Qt::Key_Space), -1}) {
            // The round before left the user page for the link's target, so the page is opened
            // anew each time.
            Window->Pages().Open(PageId::User);
            auto *link = In<TBGLabel>(PageId::User, c.Link);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(link);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::Link);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
            if (how < 0) {
                Act(link, pressAction);
            } else {
                link->setFocus(Qt::TabFocusReason);
                QTest::keyClick(link, Qt::Key(how));
            }
            EXPECT_EQ(Current(), Page(c.Opens));
            // Checked besides the current page, since a page can stop being current and still be
            // left on screen.
            EXPECT_FALSE(Page(PageId::User)->isVisible());
        }
    }

    // The resend link asks the service, and its message comes without a busy cursor.
    Window->Pages().Open(PageId::User);
    // The domain is the one the rig registered with the service, so the request has an account to
    // find.
    UserForm().edtDomain->setText(QLatin1String(PelloryRig::Domain));
    // Set before the link is pressed, because the message appears while Act is still running.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Act(UserForm().labForgotKey, pressAction);
    EXPECT_TRUE(Rig.Recorder()->Calls.contains(QStringLiteral("ResendKey")));
    auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text(PelloryText::KeySent));
    // This is the cursor state noted when the message was shown; the next check reads the state
    // after the call has ended.
    EXPECT_FALSE(shown[0].OverrideCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The modify page's and the created page's links are links to a screen reader as well.
    for (const auto &[id, name] : {std::pair{PageId::UserModify, "labRebuildKey"},
                                   std::pair{PageId::UserModify, "labResendAnswer"},
                                   std::pair{PageId::UserCreated, "labPrimary"},
                                   std::pair{PageId::UserCreated, "labHomePage"}}) {
        // The page is opened before the lookup, as findChild needs the page's frame to exist.
        Window->Pages().Open(id);
        auto *link = In<TBGLabel>(id, name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(link)->role(), QAccessible::Link) << name;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(link)
                        ->actionInterface()
                        ->actionNames()
                        .contains(pressAction))
            << name;
    }
    // The earlier answer belonged to the first resend message, so this one gets its own.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Window->Pages().Open(PageId::UserModify);
    QTest::keyClick(In<TBGLabel>(PageId::UserModify, "labResendAnswer"), Qt::Key_Space);
    EXPECT_TRUE(Rig.Recorder()->Calls.contains(QStringLiteral("ResendAnswer")));
    shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text(PelloryText::AnswerSent));
    EXPECT_FALSE(shown[0].OverrideCursor);
    Window->Pages().Open(PageId::UserCreated);
    Act(In<TBGLabel>(PageId::UserCreated, "labPrimary"), pressAction);
    // The link on the created page leads back to the user page.
    EXPECT_EQ(Current(), Page(PageId::User));
}

// A page button takes both the press and the toggle action, and either one must move the checked
// state and the shown page together.
TEST_F(PelloryKeyboardTest, PageButtonsAnswerTheScreenReadersPressAndToggle)
{
    OpenActiveWindow();
    Act(Button("btnOptions"), QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(Button("btnOptions")->Checked());
    EXPECT_FALSE(Button("btnUser")->Checked());
    EXPECT_EQ(Current(), Page(PageId::Options));
    // btnDns is unchecked at this point, so toggling it switches pages; the second toggle below
    // meets it checked.
    Act(Button("btnDns"), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(Current(), Page(PageId::Dns));
    EXPECT_TRUE(Page(PageId::Dns)->isVisible());
    EXPECT_FALSE(Page(PageId::Options)->isVisible());
    // Toggling the checked one leaves it checked and its page shown, as a click does.
    Act(Button("btnDns"), QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(Button("btnDns")->Checked());
    EXPECT_EQ(Current(), Page(PageId::Dns));
    EXPECT_TRUE(Page(PageId::Dns)->isVisible());
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

// Escape cancels each dialog-like page back to where it came from; Enter presses its default.
TEST_F(PelloryKeyboardTest, EscapeCancelsAndEnterPressesTheDefaultOnTheDialogPages)
{
    OpenActiveWindow();
    struct Case
    {
        PageId Dialog;
        PageId Back;
        // The field that has the focus when Escape is pressed, so the key has to get from an edit
        // field to the page's cancel.
        const char *Focus;
    };
    const Case cases[] = {
        {PageId::HostRecord, PageId::Records, "edtName"},
        {PageId::Parent, PageId::Hierarchy, "edtDomain"},
        {PageId::Child, PageId::Hierarchy, "edtNode"},
        {PageId::OnlineURL, PageId::Dns, "edtDir"},
        {PageId::NewUser, PageId::User, "edtUserName"},
    };
    // Cancelling a registration asks first, as the Cancel button does; the answer is OK.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    for (const Case &c : cases) {
        // The page id is printed as a number, since the enum has no name to show.
        SCOPED_TRACE(int(c.Dialog));
        Window->Pages().Open(c.Dialog);
        auto *focus = In<QWidget>(c.Dialog, c.Focus);
        ASSERT_NE(focus, nullptr);
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_EQ(Current(), Page(c.Back));
        EXPECT_FALSE(Page(c.Dialog)->isVisible());
    }
    // Five pages were cancelled but only the registration asks, so exactly one message is
    // expected. Taking it also clears the list for the check at the end.
    EXPECT_EQ(TMessageBox::TakeShown().size(), 1);

    // A new host record: Enter in a field is OK; the record is written and the list shown.
    const int hosts = State->UserInfoFragment().As().Count();
    Window->Pages().Open(PageId::HostRecord);
    auto *name = In<QLineEdit>(PageId::HostRecord, "edtName");
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, QStringLiteral("www"));
    // The keypad's Enter is Key_Enter, a different code from the main key's Key_Return, which the
    // other steps send.
    QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Current(), Page(PageId::Records));
    EXPECT_EQ(State->UserInfoFragment().As().Count(), hosts + 1);

    // On a focused push button Enter presses that button, not the default one.
    Window->Pages().Open(PageId::Parent);
    auto *cancel = In<QAbstractButton>(PageId::Parent, "btnCancel");
    In<QLineEdit>(PageId::Parent, "edtDomain")->setText(QStringLiteral("x.example"));
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(Current(), Page(PageId::Hierarchy));
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

// Covers two meanings of Enter on the same page: in the list it picks a domain, in the edit field
// it confirms the dialog.
TEST_F(PelloryKeyboardTest, TheMatchedDomainListPicksWithArrowsAndEnter)
{
    const QString other = QStringLiteral("homestead.quillon.example");
    // Added before the window opens. The list needs two matches for "home", so that Down has a
    // second row to move to.
    Rig.Service.AddAccount(other, QStringLiteral("h@quillon.example"), QStringLiteral("Q?"),
                           QStringLiteral("A"));
    OpenActiveWindow();
    Window->Pages().Open(PageId::Parent);
    auto *domain = In<QLineEdit>(PageId::Parent, "edtDomain");
    auto *list = In<QListWidget>(PageId::Parent, "lstDomains");
    domain->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(domain, QStringLiteral("home"));
    // The matches arrive some time after the typing, so the test waits up to ten seconds for both.
    ASSERT_TRUE(WaitFor([&] { return list->count() == 2; }, 10000));

    QTest::keyClick(domain, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // Read before Enter is pressed, to have a value to compare that does not depend on the list
    // afterwards.
    const QString second = list->item(1)->text();
    // A fixed start: from row 0 one Down lands on row 1, whatever row was current when the list
    // got the focus.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(domain->text(), second);
    // Picking is all Enter did: the dialog is still open, nothing written.
    EXPECT_EQ(Current(), Page(PageId::Parent));
    EXPECT_EQ(State->UserInfoFragment().Parents().Count(), 0);

    // Enter in the box then presses OK: the picked domain becomes the parent.
    domain->setFocus(Qt::TabFocusReason);
    QTest::keyClick(domain, Qt::Key_Return);
    EXPECT_EQ(Current(), Page(PageId::Hierarchy));
    // An ASSERT, because the next line reads element 0. The count was 0 after picking, so this
    // parent comes from the second Enter.
    ASSERT_EQ(State->UserInfoFragment().Parents().Count(), 1);
    EXPECT_EQ(State->UserInfoFragment().Parents()[0].Domain(), second);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

// Breaks the options page on purpose, checks that the window falls back to the page before, and
// then repairs the profile to show that the failure does not last.
TEST_F(PelloryKeyboardTest, APageThatFailsToFillItselfIsHiddenAndThePreviousStaysCurrent)
{
    OpenActiveWindow();
    TBaseFrame *user = Page(PageId::User);
    ASSERT_EQ(Current(), user);
    // The options page reads the program's profile; an unreadable one makes it fail.
    QFile profile(GetAppPath() + QStringLiteral("AppProfile.xml"));
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    // The good contents are kept to be written back at the end of the test.
    const QByteArray good = profile.readAll();
    profile.close();
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Neither element is closed, so this is not well-formed XML and cannot be parsed.
    profile.write("<Application><Hosts>");
    // Closing writes the buffered text out; it must be in the file before the click makes the page
    // read it.
    profile.close();

    Click(Button("btnOptions"));
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
    EXPECT_FALSE(shown[0].OverrideCursor);
    EXPECT_EQ(Current(), user);
    EXPECT_TRUE(user->isVisible());
    // The frame exists although it failed to fill itself, so its being hidden is a real check and
    // not the absence of a page.
    ASSERT_NE(Page(PageId::Options), nullptr);
    EXPECT_FALSE(Page(PageId::Options)->isVisible());
    // The click had moved to btnOptions, so the checked button must go back together with the
    // page.
    EXPECT_TRUE(Button("btnUser")->Checked());
    EXPECT_FALSE(Button("btnOptions")->Checked());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Later pages open as ever, the failed one stays out of sight.
    Click(Button("btnDns"));
    // Opening another page must hide the user page and must not bring the failed one back.
    EXPECT_EQ(Current(), Page(PageId::Dns));
    EXPECT_FALSE(user->isVisible());
    EXPECT_FALSE(Page(PageId::Options)->isVisible());
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());

    // With the profile back, the page opens.
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file was truncated on opening, so it holds the saved bytes alone, with nothing of the
    // broken text.
    profile.write(good);
    profile.close();
    Click(Button("btnOptions"));
    EXPECT_EQ(Current(), Page(PageId::Options));
    EXPECT_TRUE(Page(PageId::Options)->isVisible());
    EXPECT_FALSE(Page(PageId::Dns)->isVisible());
}

// Starts without an active user, tries a bad key and then the rig's real one, and checks what
// remains in the box after each.
TEST_F(PelloryKeyboardTest, TheKeyBoxHidesTheKeyAndIsEmptiedOnceTheUserChanged)
{
    OpenWindow();
    EXPECT_EQ(UserForm().edtRegKey->echoMode(), QLineEdit::Password);
    // Tarnwick needs time to see the network; the wait of up to 30 seconds keeps an offline state
    // from being the reason for the first refusal.
    ASSERT_TRUE(WaitFor(
        [&] { return UserForm().labNetwork->text() == Text(PelloryText::NetOnline); }, 30000));

    // A refused key stays for correcting.
    UserForm().edtRegKey->setText(QStringLiteral("not-a-key"));
    Click(UserForm().btnChange);
    auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].OverrideCursor);
    EXPECT_EQ(UserForm().edtRegKey->text(), QStringLiteral("not-a-key"));

    // setText replaces the refused key as a whole, so nothing of it is left in front of the good
    // one.
    UserForm().edtRegKey->setText(Rig.Key);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(UserForm().btnChange);
    shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text(PelloryText::UserChanged));
    EXPECT_FALSE(shown[0].OverrideCursor);
    // The key is a secret and is cleared only on success; after the refusal above it was still
    // there.
    EXPECT_TRUE(UserForm().edtRegKey->text().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// With no user there is no host to select, and the page must show that as an empty choice without
// a message.
TEST_F(PelloryKeyboardTest, OptionsWithoutAUserChooseNoHost)
{
    OpenWindow();
    Click(Button("btnOptions"));
    auto *server = In<QComboBox>(PageId::Options, "cmbServer");
    ASSERT_NE(server, nullptr);
    // The hosts from the profile are in the list, so the missing selection is not just the result
    // of an empty box.
    EXPECT_GT(server->count(), 0);
    // Qt's combo box uses -1 for no current item; a box that simply took its first entry would
    // give 0.
    EXPECT_EQ(server->currentIndex(), -1);
    EXPECT_TRUE(server->currentText().isEmpty());
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

} // namespace
