/*
 * Checks the Domain page, its Online and Offline sub-pages and the address wizard against the user
 * fragment they edit. The tests work in both directions: values put into the fragment must show in
 * the controls without counting as a change, and input to the controls must be stored at once and
 * set Modified. RefreshWith serves the first direction; Choose, TypeAddress and simulated clicks
 * serve the second. The sub-pages are created when they are first shown, so a tab has to be opened
 * before its form is used. The last test carries such edits through Apply to the service and reads
 * them back.
 */
#include "common/Common.h"
#include "common/Media.h"
#include "controls/TIPMaskEdit.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tests/automation/Waiting.h"
#include "tests/tool/PelloryRig.h"
#include "tests/tool/PelloryWindowFixture.h"
#include "tool/PelloryText.h"
#include "tool/TCnfgMain.h"
#include "tool/TPageDnsPro.h"
#include "tool/TPageDomainSettings.h"
#include "tool/TPageURL.h"
#include "tool/ToolHelpers.h"
#include "ui_TPageDnsPro.h"
#include "ui_TPageOfflineSettings.h"
#include "ui_TPageOnlineSettings.h"
#include "ui_TPageURL.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Notes the path of each sound instead of playing it. The list belongs to the test and must live
// as long as the player is installed.
class RecordingPlayer : public ISoundPlayer
{
public:
    explicit RecordingPlayer(QStringList *played) : FPlayed(played) {}
    void Play(const QString &path) override { FPlayed->append(path); }

private:
    QStringList *FPlayed;
};

class DnsPageTest : public PelloryWindowFixture
{
protected:
    // The Domain page of a window whose user is loaded.
    void OpenDnsPage(bool withUser = true)
    {
        if (withUser)
            ActiveAccountInWindow();
        else
            OpenWindow();
        // A fatal failure in the helper returns only from the helper, so it is tested here before
        // the window is touched.
        if (HasFatalFailure())
            return;
        QTest::mouseClick(Button("btnDns"), Qt::LeftButton);
        Page = Window->Pages().Instance<TPageDnsPro>(PageId::Dns);
        ASSERT_NE(Page, nullptr);
        ASSERT_EQ(Window->Pages().CurrentPage(), static_cast<IPageWrapper *>(Page));
    }
    const TXMLUserInfoType &User() const { return State->UserInfoFragment(); }
    Ui::TPageDnsPro &Form() { return Page->Form(); }
    // Null until the sub-page has been shown for the first time; the Domain page starts with this
    // one.
    TPageDomainSettings *Online()
    {
        return Window->Pages().Instance<TPageDomainSettings>(PageId::OnlineSettings);
    }
    TPageDomainSettings *Offline()
    {
        return Window->Pages().Instance<TPageDomainSettings>(PageId::OfflineSettings);
    }
    // One wizard page, registered as OnlineURL, serves both sub-pages; the button that opens it
    // decides which address it edits.
    TPageURL *Wizard() { return Window->Pages().Instance<TPageURL>(PageId::OnlineURL); }

    // The fragment as the page would find it, then the page filled from it.
    void RefreshWith(const std::function<void(const TXMLUserInfoType &)> &edit)
    {
        // The order makes the flag meaningful: values first, then Modified cleared, then the page
        // filled. A Modified found afterwards comes from the filling.
        edit(User());
        User().SetModified(false);
        Page->Refresh();
    }
    void ShowOfflineTab() { Form().tabDnsSettings->setCurrentIndex(TPageDnsPro::spOffline); }
    // A choice made with the keyboard, as a user makes it.
    static void Choose(QComboBox *combo, const QString &text)
    {
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << qPrintable(text);
        combo->setFocus();
        // The walk starts from a known place: Home selects the first entry and Down is pressed
        // once per step, so index 2 takes Home, Down, Down. For index 0 End comes first, because
        // Home on an already selected first entry would change nothing and report nothing. Entries
        // on the way are selected too, and the last one stands.
        QTest::keyClick(combo, target == 0 ? Qt::Key_End : Qt::Key_Home);
        if (target == 0)
            QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), text);
    }
    static void TypeAddress(TBGIPEdit *editor, const QString &address)
    {
        const QStringList parts = address.split(u'.');
        for (int i = 0; i < 4; ++i) {
            // The old number is selected so that typing replaces it. The address must have four
            // parts, as they are read by index.
            editor->Box(i)->selectAll();
            QTest::keyClicks(editor->Box(i), parts.at(i));
        }
    }
    static QStringList Items(const QComboBox *combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // Set by OpenDnsPage and owned by the window; null before that.
    TPageDnsPro *Page = nullptr;
};

// A domain counts as a free name only when a dot and one of the free domains end it. The label is
// all that stands before that dot, so "a.b." keeps its inner dot and a lone leading dot gives an
// empty label.
TEST_F(DnsPageTest, DomainIsShownAsAFreeNameOnlyUnderAFreeDomainWithADot)
{
    OpenDnsPage();
    const QString third = FreeDomains().at(2);
    struct Row
    {
        QString Domain;
        bool FreeName;
        QString Label;
        int DomainIndex;
    };
    // The two rows without the dot look similar but must go to the international box whole. Their
    // -1 is only a filler, as the index is not checked there.
    const Row rows[] = {
        {QStringLiteral("myhost.") + third, true, QStringLiteral("myhost"), 2},
        {QStringLiteral("a.b.") + third, true, QStringLiteral("a.b"), 2},
        {third, false, {}, -1},
        {QStringLiteral("my") + third, false, {}, -1},
        {QStringLiteral(".") + third, true, QString(), 2},
        {QStringLiteral("www.own-domain.example"), false, {}, -1},
    };
    for (const Row &row : rows) {
        RefreshWith([&](const TXMLUserInfoType &user) { user.SetDomain(row.Domain); });
        SCOPED_TRACE(row.Domain.toStdString());
        EXPECT_EQ(Form().rbFreeName->isChecked(), row.FreeName);
        EXPECT_EQ(Form().rbInterDomain->isChecked(), !row.FreeName);
        if (row.FreeName) {
            EXPECT_EQ(Form().edtYourName->text(), row.Label);
            EXPECT_EQ(Form().comboxDomain->currentIndex(), row.DomainIndex);
        } else {
            EXPECT_EQ(Form().edtInterDomain->text(), row.Domain);
        }
        // Splitting the domain into label and list entry must not write it back in another form.
        EXPECT_EQ(User().Domain(), row.Domain);
        EXPECT_FALSE(User().Modified()) << "filling the page counted as a change";
    }
}

TEST_F(DnsPageTest, TimeToLiveSelectsWholeMinutesAndAChoiceStoresSeconds)
{
    OpenDnsPage();
    EXPECT_EQ(Items(Form().cmbTTL), TPageDnsPro::TTLChoices());
    struct Row
    {
        qint32 TTL;
        QString Shown; // empty: no selection
    };
    // The seconds are divided by 60 and the rest is dropped: 90 gives 1 and selects "1", while 7
    // gives 0, which is not offered, so nothing is selected.
    const Row rows[] = {{3600, QStringLiteral("60")},
                        {90, QStringLiteral("1")},
                        {300, QStringLiteral("5")},
                        {7, QString()},
                        {86400, QStringLiteral("1440")}};
    for (const Row &row : rows) {
        RefreshWith([&](const TXMLUserInfoType &user) { user.SetTTL(row.TTL); });
        EXPECT_EQ(Form().cmbTTL->currentText(), row.Shown) << "TTL " << row.TTL;
        // The value 90 has to stay 90 although "1" is shown; writing the selection back would make
        // it 60.
        EXPECT_EQ(User().TTL(), row.TTL) << "showing the value changed it";
        EXPECT_FALSE(User().Modified());
    }
    // The list already shows 1440 from the last row. The keyboard walk passes other entries before
    // it returns there, so the final value is again 1440 * 60 = 86400 and the flag is set.
    Choose(Form().cmbTTL, QStringLiteral("1440"));
    EXPECT_EQ(User().TTL(), 86400);
    EXPECT_TRUE(User().Modified());
}

TEST_F(DnsPageTest, RadioButtonsWriteTheDomainAtOnce)
{
    OpenDnsPage();
    RefreshWith([](const TXMLUserInfoType &user) {
        user.SetDomain(QStringLiteral("home.") + FreeDomains().at(1));
    });
    ASSERT_TRUE(Form().rbFreeName->isChecked());
    // Choosing the button alone rewrites the domain from its own box, which is still empty at this
    // point.
    Form().rbInterDomain->click();
    EXPECT_EQ(User().Domain(), QString()) << "the empty international name is the domain now";
    EXPECT_TRUE(User().Modified());
    QTest::keyClicks(Form().edtInterDomain, QStringLiteral("own.example"));
    EXPECT_EQ(User().Domain(), QStringLiteral("own.example"));

    // The free name box is not the domain while the international name is chosen.
    QTest::keyClicks(Form().edtYourName, QStringLiteral("x"));
    EXPECT_EQ(User().Domain(), QStringLiteral("own.example"));

    // The letter typed meanwhile was kept in the box, so "home" has become "homex" and is joined
    // with the domain that is still selected.
    Form().rbFreeName->click();
    EXPECT_EQ(User().Domain(), QStringLiteral("homex.") + FreeDomains().at(1));
    Choose(Form().comboxDomain, FreeDomains().at(4));
    EXPECT_EQ(User().Domain(), QStringLiteral("homex.") + FreeDomains().at(4));
}

TEST_F(DnsPageTest, WithoutAUserThePageIsDisabledWithItsListsFilled)
{
    OpenDnsPage(false);
    EXPECT_FALSE(Page->IsPageEnabled());
    EXPECT_FALSE(Form().GroupDomain->isEnabled());
    EXPECT_FALSE(Form().tabDnsSettings->isEnabled());
    ASSERT_NE(Online(), nullptr);
    EXPECT_FALSE(Online()->IsPageEnabled());
    // The lists are filled even without a user, so that a later refresh has entries to select
    // from.
    EXPECT_EQ(Form().cmbTTL->count(), 7);
    EXPECT_EQ(Items(Form().comboxDomain), FreeDomains());

    // A user appearing while the page is shown: the timer's refresh enables and fills it.
    Rig.MakeAccountActive();
    // Nothing is clicked here; the page has to notice the new account by itself.
    ASSERT_TRUE(WaitFor([&] { return Page->IsPageEnabled(); }, FewTicksMs));
    EXPECT_TRUE(Form().GroupDomain->isEnabled());
    EXPECT_TRUE(Online()->IsPageEnabled());
    EXPECT_EQ(Form().edtYourName->text(), QStringLiteral("home"));
}

TEST_F(DnsPageTest, TabsSwitchSubPagesInTheBevelWithTheClickSound)
{
    OpenDnsPage();
    // The recording player only needs the file to exist.
    QFile sound(QDir(GetAppPath()).filePath(QStringLiteral("Click.wav")));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.close();
    QStringList played;
    // Installed after the page is open, so sounds from opening it are not counted. The previous
    // player is kept for the end of the test.
    auto previous = InstallSoundPlayer(std::make_unique<RecordingPlayer>(&played));
    TPageDomainSettings *online = Online();
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(Page->CurrentSubPage(), static_cast<IPageWrapper *>(online));
    // The Offline page is not built before its tab is chosen.
    EXPECT_EQ(Offline(), nullptr);

    ShowOfflineTab();
    ASSERT_NE(Offline(), nullptr);
    EXPECT_EQ(Offline()->parentWidget(), Page);
    EXPECT_EQ(Offline()->geometry(), Form().beFrame->geometry());
    EXPECT_TRUE(Offline()->isVisible());
    EXPECT_FALSE(online->isVisible());
    EXPECT_EQ(played.size(), 1);
    EXPECT_TRUE(played.value(0).endsWith(QLatin1String("Click.wav")));
    // The tabs stay above the page's lower edge.
    EXPECT_EQ(Page->children().last(), Form().tabDnsSettings);

    // Changed while the Online page is hidden. Its new text below shows that coming back refreshes
    // the same page object.
    User().SetOnlineURL(QStringLiteral("http://changed.example"));
    Form().tabDnsSettings->setCurrentIndex(TPageDnsPro::spOnline);
    EXPECT_EQ(Online(), online);
    EXPECT_TRUE(online->isVisible());
    EXPECT_EQ(online->OnlineForm().edtURL->text(), QStringLiteral("http://changed.example"));
    // Put back before played goes out of scope, since the recording player still points at it.
    InstallSoundPlayer(std::move(previous));
}

TEST_F(DnsPageTest, PagesHandTheirControlsTheWindowPictureUnderThem)
{
    OpenDnsPage();
    ASSERT_NE(Window->GetBackground(), nullptr);
    // Both pictures are brought into one pixel format, so the comparison is about their content
    // alone.
    const QImage window = Window->GetBackground()->toImage().convertToFormat(QImage::Format_ARGB32);
    const auto check = [&](TBaseFrame *page) {
        SCOPED_TRACE(page->objectName().toStdString());
        const QPixmap *own = page->GetBackground();
        ASSERT_NE(own, nullptr);
        const QPoint at = page->mapTo(Window.get(), QPoint(0, 0));
        // Clipped to the window, because there is no window picture to compare with outside it.
        const QRect area = QRect(at, page->size()).intersected(window.rect());
        ASSERT_FALSE(area.isEmpty());
        // The same area in page coordinates: for a page at (10, 20), the window's point (10, 20)
        // becomes (0, 0).
        EXPECT_EQ(own->toImage().convertToFormat(QImage::Format_ARGB32).copy(area.translated(-at)),
                  window.copy(area));
    };
    check(Page);
    check(Online());
    ShowOfflineTab();
    check(Offline());
}

TEST_F(DnsPageTest, TypeCodesCheckTheirButtonWithoutMarkingAChange)
{
    OpenDnsPage();
    Ui::TPageOnlineSettings &online = Online()->OnlineForm();
    // Never chosen: the Offline page's first refresh checks nothing.
    User().SetOfflineType(0);
    ShowOfflineTab();
    Ui::TPageOfflineSettings &offline = Offline()->OfflineForm();
    struct Row
    {
        qint32 Type;
        QAbstractButton *Checked; // null: none checked yet
    };
    const Row onlineRows[] = {{11, online.rbCurrentIP},
                              {12, online.rbFixedIP},
                              {13, online.rbURL},
                              {14, online.rbDetail}};
    // The row with 0 has to come first. A code without a button leaves the last choice checked, so
    // "none checked" can be seen only before one of the others has been shown.
    const Row offlineRows[] = {{0, nullptr},
                               {21, offline.rbOfflineIP},
                               {22, offline.rbURL},
                               {23, offline.rbDefault},
                               {24, offline.rbDetail}};
    const auto check = [&](const Row &row, QList<QAbstractButton *> buttons) {
        SCOPED_TRACE(row.Type);
        // With a null Checked no button is equal to it, so all of them must be unchecked.
        for (QAbstractButton *button : buttons)
            EXPECT_EQ(button->isChecked(), button == row.Checked)
                << qPrintable(button->objectName());
        EXPECT_FALSE(User().Modified());
    };
    for (const Row &row : offlineRows) {
        RefreshWith([&](const TXMLUserInfoType &user) { user.SetOfflineType(row.Type); });
        check(row, {offline.rbOfflineIP, offline.rbURL, offline.rbDefault, offline.rbDetail});
        EXPECT_EQ(User().OfflineType(), row.Type);
    }
    Form().tabDnsSettings->setCurrentIndex(TPageDnsPro::spOnline);
    for (const Row &row : onlineRows) {
        RefreshWith([&](const TXMLUserInfoType &user) { user.SetOnlineType(row.Type); });
        check(row, {online.rbCurrentIP, online.rbFixedIP, online.rbURL, online.rbDetail});
        EXPECT_EQ(User().OnlineType(), row.Type);
    }
    // A code the page does not know leaves the last choice shown and the stored code alone.
    RefreshWith([](const TXMLUserInfoType &user) { user.SetOnlineType(99); });
    // Button 14 was the last one shown by the loop, and it stays checked while the fragment keeps
    // 99.
    EXPECT_TRUE(online.rbDetail->isChecked());
    EXPECT_EQ(User().OnlineType(), 99);
    EXPECT_FALSE(User().Modified());
}

TEST_F(DnsPageTest, OnlineFieldsStoreWithoutChangingTheType)
{
    OpenDnsPage();
    RefreshWith([](const TXMLUserInfoType &user) {
        user.SetOnlineType(13);
        user.SetOnlineURL(QStringLiteral("http://before.example"));
        user.SetOnlineFixedIP(0);
    });
    Ui::TPageOnlineSettings &online = Online()->OnlineForm();
    EXPECT_EQ(online.edtURL->text(), QStringLiteral("http://before.example"));
    EXPECT_EQ(Items(online.cmbTemplates),
              (QStringList{"Default", "HTTP(80)", "HTTP[8080]", "HTTPS", "FTP"}));
    // Filling the page selects no template, even though an address is shown, so a later choice is
    // always a change.
    EXPECT_EQ(online.cmbTemplates->currentIndex(), -1);

    // The template overwrites the whole address, including the one loaded above, but the type
    // stays at 13.
    Choose(online.cmbTemplates, QStringLiteral("HTTP[8080]"));
    EXPECT_EQ(online.edtURL->text(), QStringLiteral("http://<Online IP>:8080"));
    EXPECT_EQ(User().OnlineURL(), QStringLiteral("http://<Online IP>:8080"));
    EXPECT_EQ(User().OnlineType(), 13);
    EXPECT_TRUE(User().Modified());

    TypeAddress(online.edtFixedIP, QStringLiteral("10.0.0.7"));
    // The first number goes into the lowest byte: 10 is 0x0A at the bottom and 7 is 0x07 at the
    // top. The cast compares the bits without regard to the sign.
    EXPECT_EQ(quint32(User().OnlineFixedIP()), 0x0700000Au);
    EXPECT_EQ(User().OnlineType(), 13);

    // The counterpart to the checks above: the button sets the type and leaves the address texts
    // alone.
    online.rbFixedIP->click();
    EXPECT_EQ(User().OnlineType(), 12);
    EXPECT_EQ(User().OnlineURL(), QStringLiteral("http://<Online IP>:8080"));
}

TEST_F(DnsPageTest, OfflineDefaultButtonStoresItsCodeOnly)
{
    OpenDnsPage();
    ShowOfflineTab();
    RefreshWith([](const TXMLUserInfoType &user) {
        user.SetOfflineType(21);
        // Read from the lowest byte upwards this is C0, A8, 01, 02, which is 192.168.1.2.
        user.SetOfflineIP(0x0201A8C0);
        user.SetOfflineURL(QStringLiteral("http://away.example"));
    });
    Ui::TPageOfflineSettings &offline = Offline()->OfflineForm();
    EXPECT_EQ(offline.edtOfflineIP->IPString(), QStringLiteral("192.168.1.2"));
    offline.rbDefault->click();
    EXPECT_EQ(User().OfflineType(), 23);
    EXPECT_TRUE(User().Modified());
    // Switching to another type keeps the address and the URL, so the user can switch back without
    // typing them again.
    EXPECT_EQ(User().OfflineIP(), 0x0201A8C0);
    EXPECT_EQ(User().OfflineURL(), QStringLiteral("http://away.example"));
}

class UrlWizardTest : public DnsPageTest
{
protected:
    void OpenWizard(bool online)
    {
        OpenDnsPage();
        // The Offline form used below exists only once its tab has been shown.
        if (!online)
            ShowOfflineTab();
        QAbstractButton *wizard =
            online ? Online()->OnlineForm().btnWizard : Offline()->OfflineForm().btnWizard;
        QTest::mouseClick(wizard, Qt::LeftButton);
        ASSERT_NE(Wizard(), nullptr);
        ASSERT_EQ(Window->Pages().CurrentPage(), static_cast<IPageWrapper *>(Wizard()));
        EXPECT_FALSE(Page->isVisible());
    }
    Ui::TPageURL &WForm() { return Wizard()->Form(); }
};

TEST_F(UrlWizardTest, PartsComposeTheAddress)
{
    OpenWizard(true);
    struct Row
    {
        const char *Protocol; // null: none chosen
        QString Scheme;       // typed for "Other..."
        const char *Server;
        QString Typed; // server name or dotted address
        QString Port, Dir, File;
        QString Expected;
    };
    // The port is added only as a whole number other than 0: "0080" becomes ":80", while "0" and
    // "80.5" add nothing. A slash goes before the directory and between it and the file; without a
    // file the directory's closing slash is dropped, so "a/b/" ends as "/a/b". Parts that were not
    // chosen are simply left out, as in ":21/f.txt".
    const Row rows[] = {
        {"FTP", {}, "My Server!", {}, "0", {}, {}, "ftp://<Online IP>"},
        {"Other...", "gopher", "IP Address...", "10.1.2.3", "0", {}, {}, "gopher://10.1.2.3"},
        {"HTTP",
         {},
         "Domain...",
         "web.own.example",
         "8080",
         "docs/",
         "index.html",
         "http://web.own.example:8080/docs/index.html"},
        {"HTTPS", {}, "Brevant", {}, "80.5", {}, {}, "https://www.brevant.example"},
        {"HTTP", {}, "My Server!", {}, "0080", {}, {}, "http://<Online IP>:80"},
        {"HTTP", {}, "My Server!", {}, "0", "a/b/", {}, "http://<Online IP>/a/b"},
        {"HTTP", {}, "My Server!", {}, "0", "/", {}, "http://<Online IP>"},
        {"HTTP", {}, "My Server!", {}, "0", "/pub", {}, "http://<Online IP>//pub"},
        {nullptr, {}, nullptr, {}, "21", {}, "f.txt", ":21/f.txt"},
    };
    for (const Row &row : rows) {
        // Empties the wizard, so each row starts without the choices of the previous one; the
        // check below relies on it.
        Wizard()->Refresh();
        SCOPED_TRACE(row.Expected.toStdString());
        EXPECT_EQ(WForm().edtURL->text(), QString());
        if (row.Protocol)
            Choose(WForm().cmbProtocol, QString::fromLatin1(row.Protocol));
        // The box for a typed scheme belongs to "Other..." alone, and only that row has a scheme.
        EXPECT_EQ(WForm().edtProtocol->isVisible(), !row.Scheme.isEmpty());
        if (!row.Scheme.isEmpty())
            QTest::keyClicks(WForm().edtProtocol, row.Scheme);
        if (row.Server)
            Choose(WForm().cmbServer, QString::fromLatin1(row.Server));
        // A null pointer gives an empty string here, so neither of the two address boxes is
        // expected.
        const QString server = QString::fromLatin1(row.Server);
        EXPECT_EQ(WForm().edtDomain->isVisible(), server == QLatin1String("Domain..."));
        EXPECT_EQ(WForm().edtIP->isVisible(), server == QLatin1String("IP Address..."));
        if (server == QLatin1String("Domain..."))
            QTest::keyClicks(WForm().edtDomain, row.Typed);
        else if (server == QLatin1String("IP Address..."))
            TypeAddress(WForm().edtIP, row.Typed);
        // The port box may already hold a value, so it is selected and replaced; the other boxes
        // are typed into as they are.
        WForm().edtPort->selectAll();
        QTest::keyClicks(WForm().edtPort, row.Port);
        QTest::keyClicks(WForm().edtDir, row.Dir);
        QTest::keyClicks(WForm().edtFile, row.File);
        EXPECT_EQ(WForm().edtURL->text(), row.Expected);
    }
}

TEST_F(UrlWizardTest, PortTakesOnlyDigitsAndDots)
{
    OpenWizard(true);
    WForm().edtPort->clear();
    // The letters and the dash are refused one by one while the rest passes: 8, 0, 8 and the dot
    // remain.
    QTest::keyClicks(WForm().edtPort, QStringLiteral("8a0-8.x"));
    EXPECT_EQ(WForm().edtPort->text(), QStringLiteral("808."));
    // Backspace also arrives as a key press and must get through the filter.
    QTest::keyClick(WForm().edtPort, Qt::Key_Backspace);
    EXPECT_EQ(WForm().edtPort->text(), QStringLiteral("808"));
}

TEST_F(UrlWizardTest, OfflineOkStoresEvenAnEmptyAddressAndShowsItOnTheOfflinePage)
{
    OpenWizard(false);
    // The entry "My Server!" is left out here: it stands for the online address, which an offline
    // host does not have.
    EXPECT_EQ(Items(WForm().cmbServer), (QStringList{"Brevant", "Domain...", "IP Address..."}));
    // A filled address is put in first, so that the empty one found after OK must have been stored
    // by it.
    User().SetOfflineURL(QStringLiteral("http://before.example"));
    User().SetModified(false);
    QTest::mouseClick(WForm().btnOK, Qt::LeftButton);
    EXPECT_EQ(User().OfflineURL(), QString());
    EXPECT_TRUE(User().Modified());
    EXPECT_EQ(Window->Pages().CurrentPage(), static_cast<IPageWrapper *>(Page));
    EXPECT_FALSE(Wizard()->isVisible());
    // The return leads to the Offline tab the wizard was opened from, not to the Online tab the
    // page starts with.
    EXPECT_EQ(Page->CurrentSubPage(), static_cast<IPageWrapper *>(Offline()));
    EXPECT_EQ(Form().tabDnsSettings->currentIndex(), TPageDnsPro::spOffline);

    // Once more with an address: the Offline page shows it on return.
    QTest::mouseClick(Offline()->OfflineForm().btnWizard, Qt::LeftButton);
    Choose(WForm().cmbProtocol, QStringLiteral("HTTP"));
    Choose(WForm().cmbServer, QStringLiteral("Brevant"));
    QTest::mouseClick(WForm().btnOK, Qt::LeftButton);
    EXPECT_EQ(User().OfflineURL(), QStringLiteral("http://www.brevant.example"));
    EXPECT_TRUE(Offline()->isVisible());
    EXPECT_EQ(Offline()->OfflineForm().edtURL->text(),
              QStringLiteral("http://www.brevant.example"));
}

TEST_F(UrlWizardTest, CancelStoresNothing)
{
    OpenWizard(true);
    // Both addresses are set, so a write to the wrong one would be noticed as well.
    User().SetOnlineURL(QStringLiteral("http://on.example"));
    User().SetOfflineURL(QStringLiteral("http://off.example"));
    User().SetModified(false);
    // Gives the wizard an address to throw away; without it Cancel would have nothing to discard.
    Choose(WForm().cmbProtocol, QStringLiteral("FTP"));
    QTest::mouseClick(WForm().btnCancel, Qt::LeftButton);
    EXPECT_EQ(User().OnlineURL(), QStringLiteral("http://on.example"));
    EXPECT_EQ(User().OfflineURL(), QStringLiteral("http://off.example"));
    EXPECT_FALSE(User().Modified());
    EXPECT_EQ(Window->Pages().CurrentPage(), static_cast<IPageWrapper *>(Page));
    EXPECT_TRUE(Online()->isVisible());
}

TEST_F(DnsPageTest, ChangesMadeOnThePagesReachTheServiceOnApply)
{
    OpenDnsPage();
    // The box already holds "home" and the key is added at its end, which gives "home2".
    QTest::keyClicks(Form().edtYourName, QStringLiteral("2"));
    Choose(Form().comboxDomain, FreeDomains().at(3));
    Choose(Form().cmbTTL, QStringLiteral("5"));
    Online()->OnlineForm().rbFixedIP->click();
    TypeAddress(Online()->OnlineForm().edtFixedIP, QStringLiteral("127.0.0.9"));
    const QString domain = QStringLiteral("home2.") + FreeDomains().at(3);
    // Makes sure that the edits arrived in the fragment before the test goes on to sending them.
    ASSERT_EQ(User().Domain(), domain);

    ASSERT_TRUE(WaitFor([&] { return Button("btnApply")->isEnabled(); }, FewTicksMs));
    QTest::mouseClick(Button("btnApply"), Qt::LeftButton);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    // Shows that Apply took the remote way and did not stop at Tarnwick's local copy.
    EXPECT_TRUE(Rig.Recorder()->Calls.contains(QStringLiteral("SaveUser(remote)")));

    // Read back from the service itself.
    const QString stored = Rig.Other().LoadUser(true);
    EXPECT_TRUE(stored.contains(QStringLiteral("<Domain>%1</Domain>").arg(domain)))
        << qPrintable(stored);
    // The chosen 5 minutes arrive at the service as 5 * 60 = 300 seconds.
    EXPECT_TRUE(stored.contains(QLatin1String("<TTL>300</TTL>"))) << qPrintable(stored);
    EXPECT_TRUE(stored.contains(QLatin1String("<OnlineType>12</OnlineType>")))
        << qPrintable(stored);
}

} // namespace
