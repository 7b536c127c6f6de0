/*
 * Clicks through the account pages of a live tool window and checks three things: what the user is
 * shown, what the user fragment in State holds, and what reaches Tarnwick and the service. Message
 * boxes are scripted: SetNextAnswer goes before the click that raises a box, and TakeShown
 * collects what was shown afterwards. Rig.Recorder() lists the calls made to Tarnwick, while
 * Rig.Other() serves to change or read the account without going through the window.
 * AccountPageTest covers the way from the policy to a created account; ModifyPageTest builds on it
 * for editing an existing one. Screen updates that come from the window's timer, and mails from
 * the service's queue, are waited for rather than checked at once.
 */
#include "client/TarnwickDBus.h"
#include "common/Common.h"
#include "common/ProductSettings.h"
#include "common/profile/TXMLDocument.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tests/automation/Waiting.h"
#include "tests/tool/PelloryRig.h"
#include "tests/tool/PelloryWindowFixture.h"
#include "tool/PelloryText.h"
#include "tool/TCnfgMain.h"
#include "tool/TPageNewUser.h"
#include "tool/TPageUser.h"
#include "tool/TPageUserCreated.h"
#include "tool/TPageUserModify.h"
#include "tool/TPageUserPolicy.h"
#include "tool/ToolHelpers.h"
#include "ui_TPageNewUser.h"
#include "ui_TPageUser.h"
#include "ui_TPageUserCreated.h"
#include "ui_TPageUserModify.h"
#include "ui_TPageUserPolicy.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the browser: the addresses the tool asked to open.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;
public Q_SLOTS:
    // QDesktopServices finds this by the name passed to setUrlHandler, so it has to stay a slot
    // called Open that takes one QUrl.
    void Open(const QUrl &url) { Opened.append(url); }
};

// Tests open the window themselves, through OpenWindow or one of the account helpers, so that they
// can first prepare the installation folder. The form accessors dereference the page without a
// check, so the page must exist before its form is asked for.
class AccountPageTest : public PelloryWindowFixture
{
protected:
    // A skip or a fatal failure in the base SetUp only returns from that function, so it is tested
    // here before the folder is used.
    void SetUp() override
    {
        PelloryWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The installation folder holds the policy beside the program.
        const QString source =
            qEnvironmentVariable("QUILLON_SOURCE_DIR") + QStringLiteral("/assets/UserPolicy.txt");
        // QFile::copy does not overwrite: it also returns false when a policy is already in the
        // folder.
        ASSERT_TRUE(QFile::copy(source, PolicyPath())) << qPrintable(source);
    }

    // Nothing is put between folder and file name, so the path lies inside the folder only when
    // GetAppPath() ends with a separator.
    static QString PolicyPath()
    {
        return GetAppPath() + QLatin1String(TPageUserPolicy::PolicyFileName);
    }

    // The account pages need the network: the window once Tarnwick sees it.
    void OpenWindow() override
    {
        PelloryWindowFixture::OpenWindow();
        // The connection's online state changes some time after the window opens. Clicking on
        // before that would test the pages in their offline state, hence the wait of up to 30
        // seconds.
        ASSERT_TRUE(WaitFor([&] { return State->UserManagerConn().Online(); }, 30000))
            << "Tarnwick never saw the network";
    }
    // For tests whose calls the service accepts only from a signed-in user. It opens the window as
    // well, so a test calls it instead of OpenWindow.
    void SignedInAccountInWindow()
    {
        ActiveAccountInWindow();
        // The account may be active already; sign-in is asked for only when it is not, and the
        // wait below covers both cases.
        if (Rig.UserState() != TarnwickDBus::usActive)
            Rig.Other().SignIn();
        ASSERT_TRUE(WaitFor([&] { return Rig.UserState() == TarnwickDBus::usActive; }, 10000));
    }

    TPageHost &Pages() { return Window->Pages(); }
    template <class TPage> TPage *Page(PageId id) { return Pages().Instance<TPage>(id); }
    // True only when the page has been created, the host regards it as current and it is really
    // visible. The last condition catches a host that switched its record but left the widget
    // hidden.
    bool IsCurrent(PageId id)
    {
        TBaseFrame *page = Pages().Page(id);
        // CurrentPage() hands out the interface pointer, so the frame is converted to the same
        // interface before the two are compared.
        return page && Pages().CurrentPage() == static_cast<IPageWrapper *>(page) &&
               page->isVisible();
    }
    Ui::TPageUser &UserForm() { return Page<TPageUser>(PageId::User)->Form(); }
    Ui::TPageNewUser &NewUserForm() { return Page<TPageNewUser>(PageId::NewUser)->Form(); }
    Ui::TPageUserModify &ModifyForm() { return Page<TPageUserModify>(PageId::UserModify)->Form(); }

    // Names the focused control for failure messages. A window's focusWidget() is the child that
    // last took the focus inside it, so the answer does not depend on the window being the active
    // one on the desktop.
    QString FocusName()
    {
        return Window->focusWidget() ? Window->focusWidget()->objectName() : QStringLiteral("none");
    }

    // Policy page, then "I agree !".
    void OpenNewUserPage()
    {
        Click(UserForm().labNewUser);
        ASSERT_TRUE(IsCurrent(PageId::UserPolicy));
        Click(Page<TPageUserPolicy>(PageId::UserPolicy)->Form().btnAgree);
        ASSERT_TRUE(IsCurrent(PageId::NewUser));
    }
    // Puts the same text into each box and its confirmation, so the page's own comparisons pass
    // and a test gets as far as the creation itself. domainIndex is the position in FreeDomains(),
    // the order in which the list offers them.
    void FillNewUser(const QString &node, int domainIndex, const QString &email,
                     const QString &answer)
    {
        NewUserForm().edtYourName->setText(node);
        NewUserForm().comboxDomain->setCurrentIndex(domainIndex);
        NewUserForm().edtUserName->setText(QStringLiteral("Nia Newcomer"));
        NewUserForm().edtEmail->setText(email);
        NewUserForm().edtEmailConfirm->setText(email);
        NewUserForm().edtAnswer->setText(answer);
        NewUserForm().edtAnswerConfirm->setText(answer);
    }
    void OpenModifyPage()
    {
        Click(UserForm().labModifyUser);
        ASSERT_TRUE(IsCurrent(PageId::UserModify));
    }

    // The key in the service's mail for domain, or "" when none came.
    QString MailedKey(const QString &domain)
    {
        // Captures the run of non-blank characters after the label, so the key ends at the first
        // space or line break.
        static const QRegularExpression keyLine(QStringLiteral("Account key: (\\S+)"));
        for (const QString &mail : Rig.Service.Mails()) {
            // Mails about other domains are passed over, and so is a mail for this domain without
            // a key line. With several matches the first in the list wins.
            if (!mail.contains(QStringLiteral("Domain: ") + domain))
                continue;
            const auto match = keyLine.match(mail);
            if (match.hasMatch())
                return match.captured(1);
        }
        // The empty result lets callers poll: they ask again until the mail is there.
        return {};
    }
};

// No account is made active here: reading the policy and reaching the form must work for somebody
// who has none yet.
TEST_F(AccountPageTest, PolicyPageShowsThePolicyAndLeadsOnWithoutAUser)
{
    OpenWindow();
    Click(UserForm().labNewUser);
    ASSERT_TRUE(IsCurrent(PageId::UserPolicy));
    auto &policy = Page<TPageUserPolicy>(PageId::UserPolicy)->Form();
    EXPECT_TRUE(Page<TPageUserPolicy>(PageId::UserPolicy)->isEnabled());
    EXPECT_FALSE(Page<TPageUser>(PageId::User)->isVisible());
    EXPECT_TRUE(policy.MemoPolicy->toPlainText().contains(QLatin1String("ACCEPTABLE USE")));
    EXPECT_TRUE(policy.MemoPolicy->isReadOnly());
    // No box means that the policy file was found and loaded; the next test covers the opposite
    // case.
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());

    // PAGE DOWN pages through the text, as the page says.
    EXPECT_EQ(Window->focusWidget(), policy.MemoPolicy);
    QScrollBar *scroll = policy.MemoPolicy->verticalScrollBar();
    // If the whole text fitted, PAGE DOWN could not move the scroll bar and the check below would
    // fail for the wrong reason.
    ASSERT_GT(scroll->maximum(), 0) << "the policy fits without scrolling";
    const int top = scroll->value();
    QTest::keyClick(policy.MemoPolicy, Qt::Key_PageDown);
    EXPECT_GT(scroll->value(), top);

    Click(policy.btnDisagree);
    EXPECT_TRUE(IsCurrent(PageId::User));
    EXPECT_FALSE(Page<TPageUserPolicy>(PageId::UserPolicy)->isVisible());

    // The form reference taken at the first visit is used again, so the page has to survive being
    // left.
    Click(UserForm().labNewUser);
    Click(policy.btnAgree);
    ASSERT_TRUE(IsCurrent(PageId::NewUser));
    EXPECT_TRUE(Page<TPageNewUser>(PageId::NewUser)->isEnabled());
    // Moving between the pages, in both directions, asks nothing of Tarnwick.
    EXPECT_TRUE(Rig.Recorder()->Calls.isEmpty());
}

TEST_F(AccountPageTest, AMissingPolicyIsReportedAndThePageStillLeadsOn)
{
    // Removed before the window opens, so that no copy of the text can have been read earlier.
    ASSERT_TRUE(QFile::remove(PolicyPath()));
    OpenWindow();
    // The policy is looked up beside the program, not in the folder the tool was started in.
    const QString previous = QDir::currentPath();
    // A policy of the same name lies in the current folder. If the page looked there, it would
    // show the stray text and no error, and both checks below would fail.
    QTemporaryDir elsewhere;
    QFile stray(elsewhere.filePath(QLatin1String(TPageUserPolicy::PolicyFileName)));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("a stray policy\n");
    stray.close();
    QDir::setCurrent(elsewhere.path());
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(UserForm().labNewUser);
    // The current folder belongs to the whole process, so it is put back before the first check
    // that could end the test early.
    QDir::setCurrent(previous);

    const auto shown = TMessageBox::TakeShown();
    // A fatal check, because the next lines index the first element.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(shown[0].Text.contains(PolicyPath())) << qPrintable(shown[0].Text);
    ASSERT_TRUE(IsCurrent(PageId::UserPolicy));
    // An empty box shows that the stray file was not taken as a substitute.
    EXPECT_TRUE(
        Page<TPageUserPolicy>(PageId::UserPolicy)->Form().MemoPolicy->toPlainText().isEmpty());
    Click(Page<TPageUserPolicy>(PageId::UserPolicy)->Form().btnAgree);
    EXPECT_TRUE(IsCurrent(PageId::NewUser));
}

// Each row is wrong in a way that a given check must catch, and the box, its text and the focus
// tell which check stopped the creation.
TEST_F(AccountPageTest, CreationChecksRunInOrderAndStopAtTheFirstFailure)
{
    OpenWindow();
    OpenNewUserPage();
    auto &form = NewUserForm();
    EXPECT_EQ(form.edtAnswer->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.edtAnswerConfirm->echoMode(), QLineEdit::Password);
    struct Row
    {
        const char *Name;
        const char *Email, *EmailConfirm, *Answer, *AnswerConfirm;
        PelloryText::Id Message;
        QLineEdit *Focus;
    };
    // The first and last rows differ only in the case of one letter, so the comparisons must be
    // case-sensitive. Two empty answers equal each other and would pass a comparison, so emptiness
    // needs its own check. The third row is wrong twice and must report the e-mail, which fixes
    // the order.
    const Row rows[] = {
        {"e-mail differs in case", "nia@quillon.example", "Nia@quillon.example", "s3cret", "s3cret",
         PelloryText::EmailConfirmWrong, form.edtEmail},
        {"empty answer, empty confirmation", "nia@quillon.example", "nia@quillon.example", "", "",
         PelloryText::AnswerEmpty, form.edtAnswer},
        {"wrong e-mail and empty answer", "nia@quillon.example", "nia@elsewhere.example", "", "",
         PelloryText::EmailConfirmWrong, form.edtEmail},
        {"answer confirmation differs", "nia@quillon.example", "nia@quillon.example", "s3cret",
         "S3cret", PelloryText::AnswerConfirmWrong, form.edtAnswer},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // Every box that a row depends on is written anew, so nothing typed for the previous row
        // decides this one.
        form.edtYourName->setText(QStringLiteral("nia"));
        form.edtEmail->setText(QLatin1String(row.Email));
        form.edtEmailConfirm->setText(QLatin1String(row.EmailConfirm));
        form.edtAnswer->setText(QLatin1String(row.Answer));
        form.edtAnswerConfirm->setText(QLatin1String(row.AnswerConfirm));
        // The focus is parked on a box that no row expects, so finding it on the right one proves
        // that the page moved it.
        form.edtUserName->setFocus();
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        Click(form.btnCreate);
        const auto shown = TMessageBox::TakeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Text, Text(row.Message));
        EXPECT_EQ(shown[0].Icon, QMessageBox::Information);
        EXPECT_EQ(Window->focusWidget(), row.Focus) << qPrintable(FocusName());
        EXPECT_TRUE(IsCurrent(PageId::NewUser));
        // The typed answer is in no text the user is shown.
        if (*row.Answer) {
            // Rows with an empty answer are left out because every string contains the empty
            // string, which would fail this check.
            EXPECT_FALSE(shown[0].Text.contains(QLatin1String(row.Answer)));
        }
    }
    // Checked once after the loop: none of the four failures may have got as far as a call to
    // Tarnwick.
    EXPECT_TRUE(Rig.Recorder()->Calls.isEmpty()) << qPrintable(Rig.Recorder()->Calls.join(u' '));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass stayed";
}

// Follows one account all the way: form, service, mailed key, active user, changed name and back
// to the service. Each step needs the one before it, so most of them are guarded by fatal checks.
TEST_F(AccountPageTest, ARegisteredAccountIsUsableAndItsNameChangeReachesTheService)
{
    OpenWindow();
    OpenNewUserPage();
    // Index 1 here and the 1 passed to FillNewUser must agree: the form joins "abc", a dot and the
    // second free domain.
    const QString domain = QStringLiteral("abc.") + FreeDomains().at(1);
    FillNewUser(QStringLiteral("abc"), 1, QStringLiteral("nia@quillon.example"),
                QStringLiteral("Tuesday"));
    Click(NewUserForm().btnCreate);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    // The joined list must be exactly this one word, so a second call or an extra query would be
    // noticed too.
    EXPECT_EQ(Rig.Recorder()->Calls.join(u' '), QStringLiteral("NewUser"));
    ASSERT_TRUE(IsCurrent(PageId::UserCreated));
    EXPECT_TRUE(Rig.Other().CheckExist(domain));
    QString key;
    // The mail comes after the creation has returned, so the condition both fetches the key and
    // tests it. When the wait succeeds, key holds the value used further down.
    ASSERT_TRUE(WaitFor([&] { return !(key = MailedKey(domain)).isEmpty(); }, 10000))
        << qPrintable(Rig.Service.Mails().join(u'\n'));

    // The home page link goes to the browser; the other link back to the User page.
    auto &created = Page<TPageUserCreated>(PageId::UserCreated)->Form();
    TUrlCatcher browser;
    // The handler catches only https addresses and is removed right after the click, before a
    // failing check could leave it pointing at a destroyed local object.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    Click(created.labHomePage);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(browser.Opened.size(), 1);
    EXPECT_EQ(browser.Opened[0], QUrl(QString::fromLatin1(ProductSettings::MakerHomePage)));
    // Opening the browser must not leave the page, because the second link is needed next.
    EXPECT_TRUE(IsCurrent(PageId::UserCreated));
    Click(created.labPrimary);
    ASSERT_TRUE(IsCurrent(PageId::User));

    // The mailed key makes the new account the active user.
    UserForm().edtRegKey->setText(key);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(UserForm().btnChange);
    ASSERT_EQ(TMessageBox::TakeShown().size(), 1);
    // The label follows the new account at one of the window's next timer ticks, not within the
    // click.
    ASSERT_TRUE(WaitFor([&] { return UserForm().labDomain->text() == domain; }, FewTicksMs));
    ASSERT_TRUE(WaitFor([&] { return Rig.UserState() == TarnwickDBus::usActive; }, 10000));

    OpenModifyPage();
    ModifyForm().edtUserName->setText(QStringLiteral("Nia Renamed"));
    Click(ModifyForm().btnOK);
    ASSERT_TRUE(IsCurrent(PageId::User));
    // OK on the page only marks the fragment as changed; sending is left to the Apply button.
    EXPECT_TRUE(State->UserInfoFragment().Modified());
    TPicBtn *apply = Window->findChild<TPicBtn *>(QStringLiteral("btnApply"));
    // The timer enables the button once it sees the change. A click on a disabled button would do
    // nothing, and the test would then fail only at the last check.
    ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }, FewTicksMs));
    Click(apply);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    // Fetched from the service, not from Tarnwick's copy.
    const QString remote = Rig.Other().LoadUser(true);
    EXPECT_TRUE(remote.contains(QLatin1String("<UserName>Nia Renamed</UserName>")))
        << qPrintable(remote);
}

// Both answers are tried in turn on the same open form: Cancel must keep it with its text, Ok must
// return to the User page, and neither may call Tarnwick.
TEST_F(AccountPageTest, CancelAsksAndOnlyOkLeavesTheForm)
{
    OpenWindow();
    OpenNewUserPage();
    NewUserForm().edtUserName->setText(QStringLiteral("Kept"));
    TMessageBox::SetNextAnswer(QMessageBox::Cancel);
    Click(NewUserForm().btnCancel);
    auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text(PelloryText::CancelRegister));
    EXPECT_EQ(shown[0].Icon, QMessageBox::Information);
    // With Cancel as the default, pressing Enter by reflex keeps the typed form.
    EXPECT_EQ(shown[0].DefaultButton, QMessageBox::Cancel);
    EXPECT_TRUE(IsCurrent(PageId::NewUser));
    EXPECT_EQ(NewUserForm().edtUserName->text(), QStringLiteral("Kept"));

    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(NewUserForm().btnCancel);
    EXPECT_EQ(TMessageBox::TakeShown().size(), 1);
    EXPECT_TRUE(IsCurrent(PageId::User));
    EXPECT_TRUE(Rig.Recorder()->Calls.isEmpty());
}

// Leaving by Cancel and coming back treats the controls differently: the domain list is filled
// again and starts at its first entry, while the typed texts stay.
TEST_F(AccountPageTest, ReopeningTheFormResetsTheDomainListAndKeepsTheTexts)
{
    OpenWindow();
    OpenNewUserPage();
    auto &form = NewUserForm();
    EXPECT_EQ(form.edtYourName->text(), QStringLiteral("Your Name"));
    EXPECT_EQ(form.labQuestion->text(), Text(PelloryText::AskAnswer));
    // Index 3 is chosen so that the later index 0 can only come from a reset.
    FillNewUser(QStringLiteral("kept"), 3, QStringLiteral("k@quillon.example"),
                QStringLiteral("pw"));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(form.btnCancel);
    ASSERT_TRUE(IsCurrent(PageId::User));

    OpenNewUserPage();
    QStringList offered;
    for (int i = 0; i < form.comboxDomain->count(); ++i)
        offered.append(form.comboxDomain->itemText(i));
    // Comparing the whole list also catches entries added a second time when the page is opened
    // again.
    EXPECT_EQ(offered, FreeDomains());
    EXPECT_EQ(form.comboxDomain->currentIndex(), 0);
    EXPECT_EQ(form.edtYourName->text(), QStringLiteral("kept"));
    EXPECT_EQ(form.edtEmailConfirm->text(), QStringLiteral("k@quillon.example"));
    EXPECT_EQ(form.edtAnswer->text(), QStringLiteral("pw"));
    EXPECT_EQ(Window->focusWidget(), form.edtYourName);
}

TEST_F(AccountPageTest, AFailingCreationKeepsTheFormAndShowsTarnwicksText)
{
    OpenWindow();
    OpenNewUserPage();
    // The service takes no address without an "@".
    FillNewUser(QStringLiteral("bad"), 0, QStringLiteral("no-address"), QStringLiteral("pw"));
    // Both e-mail boxes hold the same text and the answer is not empty, so the page's own checks
    // pass and the refusal comes from behind it.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(NewUserForm().btnCreate);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    // A failed call is shown as Critical, whereas the page's own checks use Information.
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
    EXPECT_FALSE(shown[0].Text.contains(QLatin1String("pw")));
    EXPECT_TRUE(IsCurrent(PageId::NewUser));
    // The hourglass has to be taken off on the failing path too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Adds a way to bring the Modify page back to a known state, for tests that press OK several
// times.
class ModifyPageTest : public AccountPageTest
{
protected:
    // The page as Refresh leaves it for the account as the service first had it.
    void Reopen()
    {
        // The setters are const and write into the fragment that State holds, so a const reference
        // is enough to change it.
        const TXMLUserInfoType &user = State->UserInfoFragment();
        user.SetUserName(QString());
        user.SetEmail(QLatin1String(PelloryRig::Email));
        user.SetQuestion(QStringLiteral("First pet?"));
        user.SetAnswer(QString());
        // Cleared after the other values, so that a true found later is the work of the page.
        user.SetModified(false);
        // Opened through the host and not by the link on the User page: after a failed check the
        // Modify page is still the current one and that link cannot be clicked.
        Pages().Open(PageId::UserModify);
        ASSERT_TRUE(IsCurrent(PageId::UserModify));
    }
};

// The current answer is left empty, so the page must store the user name and pass over the other
// fields without a word.
TEST_F(ModifyPageTest, WithoutATypedAnswerOnlyTheUserNameIsStored)
{
    ActiveAccountInWindow();
    OpenModifyPage();
    auto &form = ModifyForm();
    EXPECT_EQ(form.edtEmail->text(), QLatin1String(PelloryRig::Email));
    EXPECT_EQ(form.labQuestion->text(), QStringLiteral("First pet?"));
    EXPECT_EQ(form.edtQuestion->text(), QStringLiteral("First pet?"));
    for (QLineEdit *box : {form.edtAnswer, form.edtAnswer2, form.edtAnswerConfirm})
        EXPECT_EQ(box->echoMode(), QLineEdit::Password) << qPrintable(box->objectName());

    form.edtUserName->setText(QStringLiteral("Robin"));
    // The e-mails differ and the question is empty, so either would raise a message if the checks
    // ran. Silence therefore shows that they were skipped, not passed.
    form.edtEmail->setText(QStringLiteral("new@quillon.example"));
    form.edtEmailConfirm->setText(QStringLiteral("other@quillon.example"));
    form.edtQuestion->clear();
    Click(form.btnOK);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    EXPECT_TRUE(IsCurrent(PageId::User));
    const TXMLUserInfoType &user = State->UserInfoFragment();
    EXPECT_EQ(user.UserName(), QStringLiteral("Robin"));
    // The e-mail and the question typed above are dropped; the fragment keeps what the service
    // had.
    EXPECT_EQ(user.Email(), QLatin1String(PelloryRig::Email));
    EXPECT_EQ(user.Question(), QStringLiteral("First pet?"));
    EXPECT_TRUE(user.Modified());
}

// With the current answer typed, OK handles user name, e-mail, question and new answer in this
// order and stores each before it checks the next. A stop therefore leaves the earlier fields
// changed, which the last three columns of a row record.
TEST_F(ModifyPageTest, WithATypedAnswerEachSecurityCheckStopsInOrder)
{
    ActiveAccountInWindow();
    OpenModifyPage();
    auto &form = ModifyForm();
    // Typed once for all rows, because the box keeps its text when the page is refreshed.
    form.edtAnswer->setText(QStringLiteral("Rex"));
    struct Row
    {
        const char *Name;
        // Edits the boxes after Reopen has filled them. A box that it leaves alone holds the
        // stored value and counts as unchanged.
        std::function<void()> Edit;
        PelloryText::Id Message; // 0: no message, back on the User page
        QLineEdit *Focus;
        // What the fragment holds afterwards.
        const char *Email, *Question, *Answer;
    };
    const char *email = PelloryRig::Email;
    const Row rows[] = {
        {"e-mail confirmation differs",
         [&] {
             form.edtEmail->setText(QStringLiteral("new@quillon.example"));
             form.edtEmailConfirm->setText(QStringLiteral("New@quillon.example"));
         },
         PelloryText::EmailConfirmWrong, form.edtEmail, email, "First pet?", ""},
        {"question emptied after a good e-mail",
         [&] {
             // The e-mail passes and is stored before the empty question stops the page, so the
             // row expects the new e-mail beside the old question.
             form.edtEmail->setText(QStringLiteral("new@quillon.example"));
             form.edtEmailConfirm->setText(QStringLiteral("new@quillon.example"));
             form.edtQuestion->clear();
         },
         PelloryText::QuestionEmpty, form.edtQuestion, "new@quillon.example", "First pet?", ""},
        {"answer without its confirmation",
         [&] {
             // The e-mail is not touched here. The question "First car?" is stored, then "Mini"
             // against "mini" stops the page and the stored answer remains empty.
             form.edtQuestion->setText(QStringLiteral("First car?"));
             form.edtAnswer2->setText(QStringLiteral("Mini"));
             form.edtAnswerConfirm->setText(QStringLiteral("mini"));
         },
         PelloryText::AnswerConfirmWrong, form.edtAnswer2, email, "First car?", ""},
        {"e-mail unchanged, confirmation typed",
         [&] { form.edtEmailConfirm->setText(QStringLiteral("ignored@quillon.example")); },
         PelloryText::Id(0), nullptr, email, "First pet?", ""},
        {"all three changed",
         [&] {
             form.edtEmail->setText(QStringLiteral("new@quillon.example"));
             form.edtEmailConfirm->setText(QStringLiteral("new@quillon.example"));
             form.edtQuestion->setText(QStringLiteral("First car?"));
             form.edtAnswer2->setText(QStringLiteral("Mini"));
             form.edtAnswerConfirm->setText(QStringLiteral("Mini"));
         },
         PelloryText::Id(0), nullptr, "new@quillon.example", "First car?", "Mini"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Name);
        // Needed before each row: the previous one may have changed the fragment, and it may have
        // ended on either page.
        Reopen();
        row.Edit();
        // Done in every row, also in those that are stopped, to show below that the name is stored
        // whatever the security checks say.
        form.edtUserName->setText(QStringLiteral("Renamed"));
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        Click(form.btnOK);
        const auto shown = TMessageBox::TakeShown();
        const TXMLUserInfoType &user = State->UserInfoFragment();
        if (row.Message) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].Text, Text(row.Message));
            EXPECT_EQ(shown[0].Icon, QMessageBox::Information);
            EXPECT_EQ(Window->focusWidget(), row.Focus);
            EXPECT_TRUE(IsCurrent(PageId::UserModify));
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_TRUE(IsCurrent(PageId::User));
        }
        // The user name needs no answer and was stored first.
        EXPECT_EQ(user.UserName(), QStringLiteral("Renamed"));
        EXPECT_TRUE(user.Modified());
        EXPECT_EQ(user.Email(), QLatin1String(row.Email));
        EXPECT_EQ(user.Question(), QLatin1String(row.Question));
        EXPECT_EQ(user.Answer(), QLatin1String(row.Answer));
    }

    // A stored answer emptied again.
    Reopen();
    State->UserInfoFragment().SetAnswer(QStringLiteral("Mini"));
    // Reopen filled the boxes while the stored answer was still empty, so the page is refreshed to
    // take over "Mini". Clearing the box is then a change and gives a message; in the rows above,
    // an empty box with nothing stored gave none.
    Page<TPageUserModify>(PageId::UserModify)->Refresh();
    form.edtAnswer2->clear();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(form.btnOK);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text(PelloryText::AnswerEmpty));
    EXPECT_EQ(Window->focusWidget(), form.edtAnswer2);
    EXPECT_TRUE(Rig.Recorder()->Calls.isEmpty()) << "OK on the page sent something";
}

TEST_F(ModifyPageTest, NothingChangedLeavesModifiedAsItWas)
{
    ActiveAccountInWindow();
    // Run with both values, because OK must neither set the flag without a change nor clear one
    // that an earlier, unsent change has left.
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        Pages().Open(PageId::UserModify);
        // With an answer typed the security fields are compared as well, so all of them are found
        // unchanged and not merely skipped.
        ModifyForm().edtAnswer->setText(QStringLiteral("Rex"));
        // Set after the page is open and the answer is typed, directly before the click, so that
        // only OK can alter it.
        State->UserInfoFragment().SetModified(modified);
        Click(ModifyForm().btnOK);
        EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
        EXPECT_TRUE(IsCurrent(PageId::User));
        EXPECT_EQ(State->UserInfoFragment().Modified(), modified);
    }
}

TEST_F(ModifyPageTest, TheTypedAnswerReachesTarnwickAtEveryKeystroke)
{
    ActiveAccountInWindow();
    OpenModifyPage();
    QLineEdit *answer = ModifyForm().edtAnswer;
    answer->setFocus();
    QString typed;
    // Typed key by key, since text set in one go would not show an update after each one. The
    // expected values are "R", "Re" and "Rex".
    for (const QChar c : QStringLiteral("Rex")) {
        QTest::keyClick(answer, c.toLatin1());
        typed += c;
        EXPECT_EQ(State->UserManagerConn().Answer(), typed);
    }
    // Deleting has to be passed on as well, not only added characters.
    QTest::keyClick(answer, Qt::Key_Backspace);
    EXPECT_EQ(State->UserManagerConn().Answer(), QStringLiteral("Re"));
    // In password mode displayText() gives the mask characters and text() the real ones, so equal
    // strings would mean a readable answer.
    EXPECT_NE(answer->displayText(), answer->text()) << "the answer shows in the clear";

    // The typed answer survives the page's refresh.
    Click(ModifyForm().btnBack);
    OpenModifyPage();
    EXPECT_EQ(answer->text(), QStringLiteral("Re"));
}

TEST_F(ModifyPageTest, RebuildKeyAndResendAnswerEachMailOnce)
{
    SignedInAccountInWindow();
    OpenModifyPage();
    struct Row
    {
        QWidget *Link;
        PelloryText::Id Message;
        const char *Subject;
    };
    const Row rows[] = {
        {ModifyForm().labRebuildKey, PelloryText::KeyRebuilt, "Your new Quillon account key"},
        {ModifyForm().labResendAnswer, PelloryText::AnswerSent, "Your Quillon security answer"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.Subject);
        // Earlier steps may already have caused mails, so the new one is found by comparing with
        // this list.
        const QStringList before = Rig.Service.Mails();
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        Click(row.Link);
        const auto shown = TMessageBox::TakeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Text, Text(row.Message));
        EXPECT_EQ(shown[0].Icon, QMessageBox::Information);
        // The service sends its mail from a queue, a moment after the answer.
        EXPECT_TRUE(WaitFor([&] { return Rig.Service.Mails().size() > before.size(); }, 10000));
        // One entry is taken out for each old mail. With three mails before and four after, one
        // remains, even if some of them have the same text.
        QStringList added = Rig.Service.Mails();
        for (const QString &mail : before)
            added.removeOne(mail);
        ASSERT_EQ(added.size(), 1);
        EXPECT_TRUE(added[0].contains(QLatin1String(row.Subject))) << qPrintable(added[0]);
    }
    // Two clicks, two calls, in the order of the rows and with nothing in between.
    EXPECT_EQ(Rig.Recorder()->Calls.join(u' '), QStringLiteral("RebuildKey ResendAnswer"));
}

TEST_F(ModifyPageTest, AccountServicesFailWithTarnwicksTextWhenNotSignedIn)
{
    ActiveAccountInWindow();
    // Signing out is needed only when the account is signed in; the wait below holds for both
    // cases.
    if (Rig.UserState() == TarnwickDBus::usActive)
        Rig.Other().SignOut();
    ASSERT_TRUE(WaitFor([&] { return Rig.UserState() == TarnwickDBus::usInactive; }, 10000));
    OpenModifyPage();
    const qsizetype mails = Rig.Service.Mails().size();
    // The links and the button have different classes, so they are converted to QWidget to share
    // one list.
    for (QWidget *control : {static_cast<QWidget *>(ModifyForm().labRebuildKey),
                             static_cast<QWidget *>(ModifyForm().labResendAnswer),
                             static_cast<QWidget *>(ModifyForm().btnReload)}) {
        SCOPED_TRACE(qPrintable(control->objectName()));
        TMessageBox::SetNextAnswer(QMessageBox::Ok);
        Click(control);
        const auto shown = TMessageBox::TakeShown();
        // Exactly one box: the failure must end the handler before it shows its success text.
        ASSERT_EQ(shown.size(), 1) << "a success message followed the failure";
        EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
        EXPECT_EQ(shown[0].Text, QStringLiteral("Current user is invalid. Please login first."));
    }
    // The count from before the clicks still holds, so none of the refused requests caused a mail.
    EXPECT_EQ(Rig.Service.Mails().size(), mails);
    EXPECT_TRUE(State->HasUserInfo()) << "a failed reload released the fragment";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ModifyPageTest, ReloadShowsTheServicesDataWithinATick)
{
    SignedInAccountInWindow();
    OpenModifyPage();
    // The service gets one name; Tarnwick's copy then another one that was never sent.
    const auto rename = [&](const char *name, bool remote) {
        const auto document = TXMLDocument::LoadFromText(Rig.Other().LoadUser(false));
        TXMLUserInfoType user(TXMLNode(document, document->DocumentElement()));
        user.SetUserName(QLatin1String(name));
        user.SetModified(true);
        Rig.Other().SaveUser(user.XML(), remote);
    };
    // The order matters: the local name is written last, so service and copy now differ. A reload
    // that read the copy would show "Only Local".
    rename("From The Service", true);
    rename("Only Local", false);
    EXPECT_NE(ModifyForm().edtUserName->text(), QStringLiteral("From The Service"));

    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(ModifyForm().btnReload);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, Text(PelloryText::UserReloaded));
    // The success box comes first; the page takes the fetched name at a later timer tick.
    ASSERT_TRUE(WaitFor(
        [&] { return ModifyForm().edtUserName->text() == QStringLiteral("From The Service"); },
        FewTicksMs));
    EXPECT_TRUE(IsCurrent(PageId::UserModify));
}

TEST_F(ModifyPageTest, WithoutAUserTheWholePageIsDisabledAndThePageButtonsLeaveIt)
{
    OpenWindow();
    // Opened through the host, since this state is about the page itself and not the link that
    // leads to it.
    Pages().Open(PageId::UserModify);
    ASSERT_TRUE(IsCurrent(PageId::UserModify));
    auto &form = ModifyForm();
    EXPECT_FALSE(Page<TPageUserModify>(PageId::UserModify)->isEnabled());
    // The Back button goes dead together with the page that holds it, so the window's own buttons
    // are the way out.
    EXPECT_FALSE(form.btnBack->isEnabled());
    for (QLineEdit *box : {form.edtUserName, form.edtEmail, form.edtQuestion, form.edtAnswer2})
        EXPECT_EQ(box->text(), QStringLiteral("N/A")) << qPrintable(box->objectName());
    EXPECT_EQ(form.labQuestion->text(), QStringLiteral("N/A"));

    // This button is looked up in the window, and it must still work while the page is disabled.
    Click(Window->findChild<TPicBtn *>(QStringLiteral("btnOptions")));
    EXPECT_FALSE(Page<TPageUserModify>(PageId::UserModify)->isVisible());
}

} // namespace

#include "AccountPageTest.moc"
