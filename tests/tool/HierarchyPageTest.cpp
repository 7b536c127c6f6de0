/*
 * Drives the hierarchy page and its parent and child dialogs in a real window, with typed keys and
 * clicked buttons, and checks grids, drawn icons, user data and service calls. A test first edits
 * the account, then opens the window on it, so the data starts out unmodified and later changes
 * come from the pages. Clicks write through to the shared user info that Info() reads back, while
 * the service's operation log shows which lookups were made. Message boxes are recorded, and
 * taking the record empties it, so one check does not see the messages of an earlier one. Lookups
 * run on a countdown, so those tests wait for a condition first and then let a further countdown
 * pass to prove that nothing else follows.
 */
#include "client/TarnwickDBus.h"
#include "common/Common.h"
#include "common/profile/TXMLDocument.h"
#include "controls/TBGDrawGrid.h"
#include "controls/TBGIPEdit.h"
#include "controls/TIPMaskEdit.h"
#include "controls/TMessageBox.h"
#include "controls/TPicBtn.h"
#include "tests/automation/Waiting.h"
#include "tests/tool/PelloryPictures.h"
#include "tests/tool/PelloryRig.h"
#include "tests/tool/PelloryWindowFixture.h"
#include "tool/PelloryText.h"
#include "tool/TCnfgMain.h"
#include "tool/TPageChild.h"
#include "tool/TPageHierarchyPro.h"
#include "tool/TPageParent.h"
#include "tool/TPageRRA.h"
#include "tool/TPageRRsPro.h"
#include "ui_TPageChild.h"
#include "ui_TPageHierarchyPro.h"
#include "ui_TPageParent.h"
#include "ui_TPageRRsPro.h"
#include "ui_TPageRecordDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Upper limit in milliseconds for the Apply button to become enabled; the wait ends as soon as it
// does.
constexpr int FewTicksMs = 3000;
// Begins with "fri", so typing "fr" or "fri" in a domain box is enough for a lookup to list it.
constexpr char Friend[] = "friend.quillon.example";

// The 16x16 picture at the start of a cell; null when nothing is drawn there.
QImage IconIn(const QImage &cell)
{
    // Skips two pixels at the left of the cell. QImage::copy fills whatever lies outside the
    // source with transparent pixels, so a cell narrower than 18 pixels still gives a 16x16 image.
    const QImage icon = cell.copy(2, 0, 16, 16);
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            // One pixel that is not fully transparent counts as a drawing, so the whole square is
            // returned for an exact comparison with the expected picture.
            if (qAlpha(icon.pixel(x, y)) != 0)
                return icon;
        }
    }
    return {};
}

// The fixture opens the window on prepared data and fetches pages and dialogs by page id at each
// use instead of keeping pointers to them.
class HierarchyPageTest : public PelloryWindowFixture
{
protected:
    static void AddParent(const TXMLUserInfoType &info, const char *domain, qint32 token)
    {
        const TXMLParentType parent = info.Parents().Add();
        // The fixed sequences, 7 here and 8 for children, are placeholders: a test can tell that a
        // lookup replaced one by checking that the number changed.
        parent.SetSequence(7);
        parent.SetDomain(QString::fromLatin1(domain));
        parent.SetToken(token);
    }
    static void AddChild(const TXMLUserInfoType &info, const char *name, const char *domain,
                         qint32 token)
    {
        // Add() puts the entry into the document and returns a handle to it, so the setters write
        // through even though the handle is const.
        const TXMLChildType child = info.Children().Add();
        child.SetName(QString::fromLatin1(name));
        child.SetSequence(8);
        child.SetDomain(QString::fromLatin1(domain));
        child.SetToken(token);
    }

    // The window on the active account whose data edit changed; it opens on the hierarchy page.
    void OpenHierarchy(const std::function<void(const TXMLUserInfoType &)> &edit)
    {
        // A fatal failure inside a helper only leaves that helper. This wrapper stops here when
        // opening failed, before the next lines use a window that may not be there.
        ASSERT_NO_FATAL_FAILURE(OpenWindowOnEditedAccount(edit));
        Click(PageButton("btnHierarchy"));
        ASSERT_EQ(Window->Pages().CurrentPage(), Page());
    }

    // Refers to the state the pages edit, not a copy, so a read after a click sees what that click
    // changed.
    const TXMLUserInfoType &Info() const { return State->UserInfoFragment(); }
    TPicBtn *PageButton(const char *name) const
    {
        return Window->findChild<TPicBtn *>(QString::fromLatin1(name));
    }
    TPageHierarchyPro *Page() const
    {
        return Window->Pages().Instance<TPageHierarchyPro>(PageId::Hierarchy);
    }
    Ui::TPageHierarchyPro &Form() const { return Page()->Form(); }
    TPageParent &ParentDialog() const
    {
        return *Window->Pages().Instance<TPageParent>(PageId::Parent);
    }
    TPageChild &ChildDialog() const { return *Window->Pages().Instance<TPageChild>(PageId::Child); }
    int DomainListCalls()
    {
        // Counts since the last ClearOperations(), so a test clears the log just before the typing
        // it wants to measure.
        return int(Rig.Service.Operations().count(QStringLiteral("GetDomainList")));
    }
    // Lets a lookup countdown run out, however busy the machine is.
    static void PassCountdown() { QTest::qWait(TPageDomainLookup::LookupDelay * 3); }
};

// Covers the mapping from token to icon: 0 is active, 1 pending, 2 for a parent and 3 for a child
// expired. A child with token 7 gets no icon and an empty name cell, though its foreign domain is
// still shown.
TEST_F(HierarchyPageTest, EntriesShowTheIconOfTheirState)
{
    OpenHierarchy([](const TXMLUserInfoType &info) {
        AddParent(info, "active.quillon.example", 0);
        AddParent(info, "expired.quillon.example", 2);
        AddChild(info, "pending", "p.quillon.example", 1);
        AddChild(info, "gone", "g.quillon.example", 3);
        AddChild(info, "odd", "odd.quillon.example", 7);
    });
    TBGDrawGrid &parents = *Form().GridParents;
    TBGDrawGrid &children = *Form().GridChildren;
    // Row 0 holds the headings, so two parents give 3 rows and three children give 4.
    ASSERT_EQ(parents.RowCount(), 3);
    ASSERT_EQ(children.RowCount(), 4);
    EXPECT_EQ(parents.Cells(0, 0), QStringLiteral("Domain name"));
    EXPECT_EQ(children.Cells(0, 0), QStringLiteral("Node name"));
    EXPECT_EQ(children.Cells(1, 0), QStringLiteral("Foreign domain"));

    // One expected grid row. The grid is a pointer so that a single table can hold rows of both
    // grids.
    struct Case
    {
        TBGDrawGrid *Grid;
        int Row;
        const char *Icon; // null: nothing drawn in the first column
        const char *First;
        const char *Second;
    };
    const Case cases[] = {
        {&parents, 1, ":/pellory/StateActive.png", "active.quillon.example", ""},
        {&parents, 2, ":/pellory/StateExpired.png", "expired.quillon.example", ""},
        {&children, 1, ":/pellory/StatePending.png", "pending", "p.quillon.example"},
        {&children, 2, ":/pellory/StateExpired.png", "gone", "g.quillon.example"},
        {&children, 3, nullptr, "", "odd.quillon.example"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.First);
        // The row is traced as well because the name expected for the last case is empty and would
        // not identify it.
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(c.Grid->Cells(0, c.Row), QLatin1String(c.First));
        EXPECT_EQ(c.Grid->Cells(1, c.Row), QLatin1String(c.Second));
        const QImage first = DrawnCell(*c.Grid, 0, c.Row);
        if (c.Icon)
            EXPECT_EQ(IconIn(first), Picture(c.Icon));
        else
            EXPECT_TRUE(IconIn(first).isNull());
    }
    // The heading row must not pick up a state icon as if it were an entry.
    EXPECT_NE(IconIn(DrawnCell(parents, 0, 0)), Picture(":/pellory/StateActive.png"));
}

TEST_F(HierarchyPageTest, DeleteRemovesTheSelectedEntryAndBlankRowsDoNothing)
{
    OpenHierarchy([](const TXMLUserInfoType &info) {
        AddChild(info, "one", "one.quillon.example", 0);
        AddChild(info, "two", "two.quillon.example", 7);
    });
    // No parents: one blank row, and Delete on it does nothing.
    ASSERT_EQ(Form().GridParents->RowCount(), 2);
    Form().GridParents->SetRow(1);
    Click(Form().btnParentDel);
    EXPECT_FALSE(Info().Modified());

    // Row 2 is the entry at index 1, "two". Its token 7 leaves the first cell empty, so this also
    // proves that a row with an empty name cell is still a real entry that can be deleted.
    Form().GridChildren->SetRow(2);
    Click(Form().btnChildDel);
    ASSERT_EQ(Info().Children().Count(), 1);
    EXPECT_EQ(Info().Children()[0].Name(), QStringLiteral("one"));
    EXPECT_TRUE(Info().Modified());
    EXPECT_EQ(Form().GridChildren->RowCount(), 2);

    Form().GridChildren->SetRow(1);
    Click(Form().btnChildDel);
    EXPECT_EQ(Info().Children().Count(), 0);
    // The count stays at 2 although the last entry is gone: the heading plus the blank row that an
    // empty list shows.
    EXPECT_EQ(Form().GridChildren->RowCount(), 2);

    // Properties with the blank row of the empty list selected does nothing.
    Form().GridChildren->SetRow(1);
    Click(Form().btnChildProp);
    EXPECT_EQ(Window->Pages().CurrentPage(), Page());
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

TEST_F(HierarchyPageTest, TypingLooksUpOnceAfterTheLastKeyAndAPickedDomainStartsNoLookup)
{
    Rig.Service.AddAccount(QString::fromLatin1(Friend), QStringLiteral("f@quillon.example"),
                           QStringLiteral("Q?"), QStringLiteral("A"));
    OpenHierarchy([](const TXMLUserInfoType &) {});
    Click(Form().btnChildAdd);
    Ui::TPageChild &form = ChildDialog().Form();
    EXPECT_EQ(form.GroupChild->title(), QStringLiteral("New Child"));
    // Asks the window and not the application, so the answer does not depend on the window being
    // the active one on the desktop.
    EXPECT_EQ(Window->focusWidget(), form.edtNode);
    EXPECT_FALSE(form.btnOK->isEnabled());
    // Drops whatever was logged while the window and dialog opened, so the counts below start from
    // zero.
    Rig.Service.ClearOperations();

    QTest::keyClicks(form.edtDomain, QStringLiteral("fri"));
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    // OK follows the domain box here: it is enabled at once, before any lookup and with the node
    // name still empty.
    EXPECT_TRUE(form.btnOK->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return form.lstDomains->count() > 0; }, 10000));
    // The clock starts just after the last key restarted the countdown, and timers may fire
    // slightly early, hence the 50 ms allowance. A lookup started by the first key would come too
    // soon.
    EXPECT_GE(sinceLastKey.elapsed(), TPageDomainLookup::LookupDelay - 50);
    PassCountdown();
    // Three keys gave one call, so each key restarts the countdown instead of adding a lookup.
    EXPECT_EQ(DomainListCalls(), 1);
    EXPECT_EQ(form.lstDomains->item(0)->text(), QLatin1String(Friend));

    // A click in the list fills the box without a new lookup.
    QListWidgetItem *item = form.lstDomains->item(0);
    // Item views take mouse events on their viewport, and visualItemRect() is in viewport
    // coordinates, so the click must go there and not to the list widget itself.
    QTest::mouseClick(form.lstDomains->viewport(), Qt::LeftButton, {},
                      form.lstDomains->visualItemRect(item).center());
    EXPECT_EQ(form.edtDomain->text(), QLatin1String(Friend));
    PassCountdown();
    EXPECT_EQ(DomainListCalls(), 1);

    // Unchecked: no lookup, and the list keeps what it shows.
    form.chkListMatched->setChecked(false);
    QTest::keyClicks(form.edtDomain, QStringLiteral("x"));
    PassCountdown();
    EXPECT_EQ(DomainListCalls(), 1);
    EXPECT_EQ(form.lstDomains->count(), 1);
    form.chkListMatched->setChecked(true);

    Click(form.btnCancel);
    EXPECT_EQ(Window->Pages().CurrentPage(), Page());
    EXPECT_EQ(Info().Children().Count(), 0);
    EXPECT_FALSE(Info().Modified());
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

// An empty domain box is a case of its own: the list is cleared locally, and the service is not
// asked for domains matching nothing.
TEST_F(HierarchyPageTest, EmptiedParentBoxDisablesOkAndEmptiesTheListWithoutALookup)
{
    Rig.Service.AddAccount(QString::fromLatin1(Friend), QStringLiteral("f@quillon.example"),
                           QStringLiteral("Q?"), QStringLiteral("A"));
    OpenHierarchy([](const TXMLUserInfoType &) {});
    Click(Form().btnParentAdd);
    Ui::TPageParent &form = ParentDialog().Form();
    EXPECT_EQ(Window->focusWidget(), form.edtDomain);
    QTest::keyClicks(form.edtDomain, QStringLiteral("fr"));
    EXPECT_TRUE(form.btnOK->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return form.lstDomains->count() > 0; }, 10000));
    // Must come after the list has filled; otherwise the lookup for "fr" could land in the log and
    // be counted against the emptied box.
    Rig.Service.ClearOperations();

    QTest::keyClick(form.edtDomain, Qt::Key_Backspace);
    QTest::keyClick(form.edtDomain, Qt::Key_Backspace);
    EXPECT_FALSE(form.btnOK->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return form.lstDomains->count() == 0; }, 10000));
    PassCountdown();
    EXPECT_EQ(DomainListCalls(), 0);
}

// OK resolves the typed domain before it writes anything. An unknown name leaves the user info
// untouched and keeps the dialog open with the focus back in the box, so the user can correct it.
TEST_F(HierarchyPageTest, UnknownDomainIsRefusedAndAKnownOneIsAddedAsActive)
{
    const QString key =
        Rig.Service.AddAccount(QString::fromLatin1(Friend), QStringLiteral("f@quillon.example"),
                               QStringLiteral("Q?"), QStringLiteral("A"));
    OpenHierarchy([](const TXMLUserInfoType &) {});
    Click(Form().btnParentAdd);
    Ui::TPageParent &form = ParentDialog().Form();
    // With matching off, typing starts no list lookups, so messages and calls come from OK alone.
    form.chkListMatched->setChecked(false);

    QTest::keyClicks(form.edtDomain, QStringLiteral("nobody.quillon.example"));
    // The answer is set before the click, because the box is raised while the click is being
    // handled.
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    Click(form.btnOK);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, QStringLiteral("The domain isn't exist "));
    EXPECT_EQ(shown[0].Icon, QMessageBox::Information);
    EXPECT_EQ(Window->Pages().CurrentPage(), &ParentDialog());
    EXPECT_EQ(Window->focusWidget(), form.edtDomain);
    EXPECT_EQ(Info().Parents().Count(), 0);
    EXPECT_FALSE(Info().Modified());

    // Selecting everything makes the typed name replace the refused one instead of being appended
    // to it.
    form.edtDomain->selectAll();
    QTest::keyClicks(form.edtDomain, QLatin1String(Friend));
    Click(form.btnOK);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    ASSERT_EQ(Info().Parents().Count(), 1);
    const TXMLParentType parent = Info().Parents()[0];
    EXPECT_EQ(parent.Domain(), QLatin1String(Friend));
    // The stored number is the one the service itself gives for the domain, asked for here through
    // a separate client.
    EXPECT_EQ(parent.Sequence(), Rig.Other().GetSeqByDomain(QString::fromLatin1(Friend)));
    EXPECT_GT(parent.Sequence(), 0);
    EXPECT_EQ(parent.Token(), 0);
    EXPECT_TRUE(Info().Modified());
    EXPECT_EQ(Window->Pages().CurrentPage(), Page());
    EXPECT_TRUE(PageButton("btnHierarchy")->Checked());
    EXPECT_EQ(Form().GridParents->Cells(0, 1), QLatin1String(Friend));
    EXPECT_EQ(IconIn(DrawnCell(*Form().GridParents, 0, 1)), Picture(":/pellory/StateActive.png"));
}

// In the properties dialog the name is fixed and only the foreign domain can change. The same
// entry is updated in place, and its token goes from 0 to 1, so a child that was active becomes
// pending again.
TEST_F(HierarchyPageTest, ChildPropertiesChangeTheForeignDomainAndMakeItPending)
{
    Rig.Service.AddAccount(QString::fromLatin1(Friend), QStringLiteral("f@quillon.example"),
                           QStringLiteral("Q?"), QStringLiteral("A"));
    OpenHierarchy(
        [](const TXMLUserInfoType &info) { AddChild(info, "shop", "old.quillon.example", 0); });
    Form().GridChildren->SetRow(1);
    Click(Form().btnChildProp);
    Ui::TPageChild &form = ChildDialog().Form();
    // Grid row 1 is list index 0, since the heading takes row 0.
    EXPECT_EQ(ChildDialog().Index(), 0);
    EXPECT_EQ(form.GroupChild->title(), QStringLiteral("Child Properties"));
    EXPECT_EQ(form.edtNode->text(), QStringLiteral("shop"));
    EXPECT_FALSE(form.edtNode->isEnabled());
    EXPECT_EQ(form.edtDomain->text(), QStringLiteral("old.quillon.example"));
    EXPECT_EQ(Window->focusWidget(), form.edtDomain);
    // OK stays disabled while the box still shows the stored domain.
    EXPECT_FALSE(form.btnOK->isEnabled());

    form.chkListMatched->setChecked(false);
    form.edtDomain->selectAll();
    QTest::keyClicks(form.edtDomain, QLatin1String(Friend));
    Click(form.btnOK);
    ASSERT_EQ(Info().Children().Count(), 1);
    const TXMLChildType child = Info().Children()[0];
    EXPECT_EQ(child.Name(), QStringLiteral("shop"));
    EXPECT_EQ(child.Domain(), QLatin1String(Friend));
    EXPECT_GT(child.Sequence(), 0);
    // 8 is what AddChild stored, so any other positive number shows that the sequence was looked
    // up again for the new domain.
    EXPECT_NE(child.Sequence(), 8);
    EXPECT_EQ(child.Token(), 1);
    EXPECT_EQ(IconIn(DrawnCell(*Form().GridChildren, 0, 1)), Picture(":/pellory/StatePending.png"));
}

// After a failed lookup the timer must be stopped, the list empty and the cursor back to normal,
// with the box and OK still usable.
TEST_F(HierarchyPageTest, AFailingLookupShowsItsMessageOnceAndTheDialogStaysUsable)
{
    OpenHierarchy([](const TXMLUserInfoType &) {});
    Click(Form().btnParentAdd);
    Ui::TPageParent &form = ParentDialog().Form();
    Rig.SetNetwork(false);
    // Typing has to wait until the client has noticed the loss of the network; before that, a
    // lookup might still go through.
    ASSERT_TRUE(WaitFor([&] { return !Rig.Other().Online(); }, 30000));

    QTest::keyClicks(form.edtDomain, QStringLiteral("fri"));
    // The condition takes the message as it sees it, so anything found after the next countdown is
    // a repeat.
    ASSERT_TRUE(WaitFor([&] { return !TMessageBox::TakeShown().isEmpty(); }, 10000));
    PassCountdown();
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty()) << "the failure was shown more than once";
    EXPECT_EQ(form.lstDomains->count(), 0);
    EXPECT_FALSE(ParentDialog().LookupTimer().isActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_TRUE(form.edtDomain->isEnabled());

    // OK fails the same way: its message, nothing written, the dialog stays.
    Click(form.btnOK);
    const auto shown = TMessageBox::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Info().Parents().Count(), 0);
    EXPECT_EQ(Window->Pages().CurrentPage(), &ParentDialog());
}

// Goes the whole way: entries made in two dialogs are kept in the local user info, sent by one
// Apply, and then read back from the service to compare.
TEST_F(HierarchyPageTest, ARecordAndAChildAddedOnThePagesReachTheServiceOnApply)
{
    Rig.Service.AddAccount(QString::fromLatin1(Friend), QStringLiteral("f@quillon.example"),
                           QStringLiteral("Q?"), QStringLiteral("A"));
    OpenHierarchy([](const TXMLUserInfoType &) {});
    if (Rig.UserState() != TarnwickDBus::usActive)
        Rig.Other().SignIn();

    Click(Form().btnChildAdd);
    Ui::TPageChild &child = ChildDialog().Form();
    child.chkListMatched->setChecked(false);
    QTest::keyClicks(child.edtNode, QStringLiteral("shop"));
    QTest::keyClicks(child.edtDomain, QLatin1String(Friend));
    Click(child.btnOK);
    // Nothing has been sent yet; the child waits in the local data while the record is added on
    // another page.
    ASSERT_EQ(Info().Children().Count(), 1);

    Click(PageButton("btnRRs"));
    auto &records = *Window->Pages().Instance<TPageRRsPro>(PageId::Records);
    Click(records.Form().sbNewHost);
    auto &host = Window->Pages().Instance<TPageRRA>(PageId::HostRecord)->Form();
    QTest::keyClicks(host.edtName, QStringLiteral("www"));
    host.edtIP->Box(0)->setFocus();
    host.edtIP->Box(0)->selectAll();
    // Each key goes to whichever box has the focus at that moment, because typing a dot moves on
    // to the next box. Keys sent to the first box alone would not fill the other three.
    for (const char key : {'1', '2', '7', '.', '0', '.', '0', '.', '1'})
        QTest::keyClick(QApplication::focusWidget(), key);
    Click(host.btnOK);
    ASSERT_EQ(Info().As().Count(), 1);

    TPicBtn *apply = PageButton("btnApply");
    // The button is not enabled in the same step as the change, so clicking right away could hit a
    // disabled button.
    ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }, FewTicksMs));
    Click(apply);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
    EXPECT_TRUE(Rig.Recorder()->Calls.contains(QStringLiteral("SaveUser(remote)")));

    // What the service holds now, fetched afresh.
    const QString remote = Rig.Other().LoadUser(true);
    const auto document = TXMLDocument::LoadFromText(remote);
    // Wraps the fetched text in the same type as the local data, but in a document of its own, so
    // the checks below cannot pass on local state.
    const TXMLUserInfoType held(TXMLNode(document, document->DocumentElement()));
    ASSERT_EQ(held.As().Count(), 1);
    EXPECT_EQ(held.As()[0].Name(), QStringLiteral("www"));
    EXPECT_EQ(held.As()[0].IPv4(), 0x0100007F);
    // No lifetime was entered in the dialog, so 60 is what a new record gets when that value is
    // left alone.
    EXPECT_EQ(held.As()[0].TTL(), 60);
    ASSERT_EQ(held.Children().Count(), 1);
    EXPECT_EQ(held.Children()[0].Name(), QStringLiteral("shop"));
    EXPECT_EQ(held.Children()[0].Domain(), QLatin1String(Friend));
    EXPECT_EQ(held.Children()[0].Token(), 1);
}

} // namespace
