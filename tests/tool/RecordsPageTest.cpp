/*
 * Drives the records page and its record dialogs through simulated clicks and keys, then checks
 * the grid, the dialog fields and the XML data behind them. A test opens the window on an account
 * prepared by a callback, acts on the page, and compares what is shown with what Info() holds. The
 * grid has one heading row, then hosts, aliases and mail exchangers in that order, so a row number
 * maps to a record by subtracting the heading and the lists before it. RecordDialogTest runs the
 * same two tests for the three record types, with the differences kept in DialogCase.
 */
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
#include "tool/TPageCname.h"
#include "tool/TPageMX.h"
#include "tool/TPageRRA.h"
#include "tool/TPageRRsPro.h"
#include "ui_TPageRRsPro.h"
#include "ui_TPageRecordDialog.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The element names of a record, in the order they stand in it.
QString ElementOrder(const TXMLNode &item)
{
    QStringList names;
    // Matches only opening tags without attributes: the slash of a closing tag is not a word
    // character, so each element is listed once, the record's own element first.
    const QRegularExpression opening(QStringLiteral("<(\\w+)>"));
    auto matches = opening.globalMatch(item.XML());
    while (matches.hasNext())
        names.append(matches.next().captured(1));
    return names.join(u' ');
}

class RecordsPageTest : public PelloryWindowFixture
{
protected:
    // Two hosts, one alias and one mail exchanger, as the service would hand them out.
    static void FourRecords(const TXMLUserInfoType &info)
    {
        // The wrappers are handles to nodes in the document, which is why setters can be called on
        // const objects and still change the account's data.
        const TXMLAType www = info.As().Add();
        www.SetName(QStringLiteral("www"));
        www.SetIPv4(0x0100007F);
        www.SetTTL(60);
        const TXMLAType ftp = info.As().Add();
        ftp.SetName(QStringLiteral("ftp"));
        ftp.SetIPv4(0x0201A8C0);
        ftp.SetTTL(45);
        const TXMLCNameType alias = info.CNames().Add();
        alias.SetName(QStringLiteral("files"));
        alias.SetHost(QStringLiteral("ftp.home.quillon.example"));
        alias.SetTTL(300);
        const TXMLMXType mail = info.MXs().Add();
        mail.SetName(QStringLiteral("home.quillon.example"));
        mail.SetNameExchange(QStringLiteral("mx.quillon.example"));
        mail.SetPreference(5);
        mail.SetTTL(3600);
    }

    // The window on the active account whose data edit changed; it opens on the records page.
    void OpenRecords(const std::function<void(const TXMLUserInfoType &)> &edit)
    {
        ASSERT_NO_FATAL_FAILURE(OpenWindowOnEditedAccount(edit));
        Click(Window->findChild<TPicBtn *>(QStringLiteral("btnRRs")));
        ASSERT_EQ(Window->Pages().CurrentPage(), Page());
    }

    // The live data in State, not a copy: what the page changes is visible here at once, and a
    // test can change it behind the page's back.
    const TXMLUserInfoType &Info() const { return State->UserInfoFragment(); }
    TPageRRsPro *Page() const { return Window->Pages().Instance<TPageRRsPro>(PageId::Records); }
    Ui::TPageRRsPro &Form() const { return Page()->Form(); }
    TBGDrawGrid &Grid() const { return *Form().GridRRs; }
    QStringList Row(int row) const
    {
        return {Grid().Cells(0, row), Grid().Cells(1, row), Grid().Cells(2, row)};
    }
};

TEST_F(RecordsPageTest, GridListsHostsThenAliasesThenMailExchangers)
{
    OpenRecords(FourRecords);
    ASSERT_EQ(Grid().RowCount(), 5);
    EXPECT_EQ(Row(0), (QStringList{"Name", "Type", "Data"}));
    EXPECT_EQ(Grid().Cells(3, 0), QString());
    EXPECT_EQ(Row(1), (QStringList{"www", "Host", "127.0.0.1"}));
    EXPECT_EQ(Row(2), (QStringList{"ftp", "Host", "192.168.1.2"}));
    EXPECT_EQ(Row(3), (QStringList{"files", "Alias", "ftp.home.quillon.example"}));
    EXPECT_EQ(Row(4),
              (QStringList{"home.quillon.example", "Mail Exchanger", "[5] mx.quillon.example"}));
    EXPECT_TRUE(Page()->IsPageEnabled());

    // Record rows start with the record icon; the heading does not.
    const QImage icon = Picture(":/pellory/IconRecord.png");
    // The icon takes 16 by 16 pixels starting 2 pixels from the left edge of the first column, so
    // the same cut-out from column 1 must differ.
    EXPECT_EQ(DrawnCell(Grid(), 0, 4).copy(2, 0, 16, 16), icon);
    EXPECT_NE(DrawnCell(Grid(), 0, 0).copy(2, 0, 16, 16), icon);
    EXPECT_NE(DrawnCell(Grid(), 1, 4).copy(2, 0, 16, 16), icon);
}

TEST_F(RecordsPageTest, MailExchangerOfPreferenceTenShowsItInBrackets)
{
    OpenRecords([](const TXMLUserInfoType &info) {
        // Added before the host, yet expected in row 2: the grid goes by type, not by the order of
        // adding.
        const TXMLMXType mail = info.MXs().Add();
        mail.SetName(QStringLiteral("home.quillon.example"));
        mail.SetNameExchange(QStringLiteral("mail.quillon.example"));
        mail.SetPreference(10);
        mail.SetTTL(60);
        // A record whose fields are empty shows empty cells.
        info.As().Add().SetName(QString());
    });
    ASSERT_EQ(Grid().RowCount(), 3);
    // A host without an address shows an empty cell, not 0.0.0.0.
    EXPECT_EQ(Row(1), (QStringList{"", "Host", ""}));
    EXPECT_EQ(Grid().Cells(2, 2), QStringLiteral("[10] mail.quillon.example"));
}

TEST_F(RecordsPageTest, WithoutRecordsOneBlankRowAndPropertiesAndDeleteDoNothing)
{
    OpenRecords([](const TXMLUserInfoType &) {});
    // The heading and one blank row, which stands for no record; the clicks below must not take it
    // for one.
    ASSERT_EQ(Grid().RowCount(), 2);
    EXPECT_EQ(Row(0), (QStringList{"Name", "Type", "Data"}));
    EXPECT_EQ(Row(1), (QStringList{"", "", ""}));
    Grid().SetRow(1);
    Click(Form().rbProperty);
    EXPECT_EQ(Window->Pages().CurrentPage(), Page());
    EXPECT_TRUE(Page()->isVisible());
    Click(Form().rbDelete);
    EXPECT_FALSE(Info().Modified());
    EXPECT_EQ(Grid().RowCount(), 2);
    EXPECT_TRUE(TMessageBox::TakeShown().isEmpty());
}

TEST_F(RecordsPageTest, DeletingRowThreeRemovesTheAliasAndMarksTheDataModified)
{
    OpenRecords(FourRecords);
    // Row 3 less the heading and two hosts is alias 0.
    Grid().SetRow(3);
    Click(Form().rbDelete);
    EXPECT_EQ(Info().CNames().Count(), 0);
    EXPECT_EQ(Info().As().Count(), 2);
    EXPECT_EQ(Info().MXs().Count(), 1);
    EXPECT_TRUE(Info().Modified());
    ASSERT_EQ(Grid().RowCount(), 4);
    // With the alias gone, row 3 is the mail exchanger, so the row must be mapped by the current
    // counts.
    EXPECT_EQ(Grid().Cells(1, 3), QStringLiteral("Mail Exchanger"));

    // The selection stays on a row that exists as the list shrinks.
    Grid().SetRow(3);
    Click(Form().rbDelete);
    EXPECT_EQ(Info().MXs().Count(), 0);
    EXPECT_EQ(Grid().RowCount(), 3);
    EXPECT_EQ(Grid().Row(), 2);
}

TEST_F(RecordsPageTest, PropertiesOpensTheDialogOfTheSelectedRowsRecord)
{
    OpenRecords(FourRecords);
    struct Case
    {
        int Row;
        const char *Title;
        std::function<TPageRecordDialog *()> Dialog;
        // Position within the record's own list: row 2 is the second host, hence 1, while rows 3
        // and 4 are each first in their list.
        int Index;
    };
    const Case cases[] = {
        {4, "Mail Exchanger[MX] Properties",
         [&] { return Window->Pages().Instance<TPageMX>(PageId::MXRecord); }, 0},
        {3, "Alias[CName] Properties",
         [&] { return Window->Pages().Instance<TPageCname>(PageId::AliasRecord); }, 0},
        {2, "Host[A] Properties",
         [&] { return Window->Pages().Instance<TPageRRA>(PageId::HostRecord); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Row);
        Grid().SetRow(c.Row);
        Click(Form().rbProperty);
        TPageRecordDialog *dialog = c.Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Window->Pages().CurrentPage(), dialog);
        EXPECT_EQ(dialog->Index(), c.Index);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(Page()->isVisible());
        EXPECT_EQ(dialog->Form().GroupRecord->title(), QLatin1String(c.Title));
        Click(dialog->Form().btnCancel);
        EXPECT_EQ(Window->Pages().CurrentPage(), Page());
    }
    EXPECT_FALSE(Info().Modified());
}

TEST_F(RecordsPageTest, RefreshRedrawsFromTheDataHeldWithoutMarkingItModified)
{
    OpenRecords(FourRecords);
    // Goes past the page: the grid learns of it through Refresh, and the modified mark is not set
    // by it.
    Info().CNames().Delete(0);
    Click(Form().rbRefresh);
    EXPECT_EQ(Grid().RowCount(), 4);
    EXPECT_FALSE(Info().Modified());
    // Nothing was saved: Refresh works on the held data and makes none of the recorded calls to
    // the service.
    EXPECT_TRUE(Rig.Recorder()->Calls.isEmpty());
}

// The three record dialogs, opened for a new record and for an existing one.
struct DialogCase
{
    // Has three uses: the suffix of the test name, the element name of the record and the key by
    // which List() and Item() pick the list.
    const char *Name;
    // A pointer to member, so the table can name a button before any window exists; the test
    // applies it to the open page's form.
    TBGButton *Ui::TPageRRsPro::*NewButton;
    int ExistingRow; // of FourRecords
    int ExistingIndex;
    const char *NewTitle;
    const char *EditTitle;
    const char *GroupName;
    QStringList Shown;        // edtName, second field, edtPreference of the existing record
    const char *ExistingTTL;  // selected for the existing record; "" for none
    const char *WrittenOrder; // of a new record
};

// GoogleTest calls this to print a parameter; without it a failure would show the struct's raw
// bytes.
void PrintTo(const DialogCase &c, std::ostream *out)
{
    *out << c.Name;
}

class RecordDialogTest : public RecordsPageTest, public ::testing::WithParamInterface<DialogCase>
{
protected:
    // Valid only while a record dialog is the current page; on another page the cast yields null,
    // which is dereferenced here.
    TPageRecordDialog &Dialog() const
    {
        return *dynamic_cast<TPageRecordDialog *>(Window->Pages().CurrentPage());
    }
    Ui::TPageRecordDialog &DialogForm() const { return Dialog().Form(); }
    // Tells the host dialog from the other two by which field it hides. isHidden() asks about the
    // field itself, not about whether its parents are on screen.
    bool AddressField() const { return !DialogForm().edtIP->isHidden(); }
    QString SecondText() const
    {
        return AddressField() ? DialogForm().edtIP->IPString() : DialogForm().edtHost->text();
    }
    QWidget *SecondField() const
    {
        return AddressField() ? static_cast<QWidget *>(DialogForm().edtIP->Box(0))
                              : DialogForm().edtHost;
    }
    void TypeSecondField()
    {
        if (AddressField()) {
            // Typed as a user types: each key goes where the editor put the focus.
            DialogForm().edtIP->Box(0)->setFocus();
            // Selected so that typing replaces the old number, as 192 by 10 for an existing host.
            DialogForm().edtIP->Box(0)->selectAll();
            // The dots move the focus on to the next box, so the receiver is looked up anew for
            // each key.
            for (const char key : {'1', '0', '.', '0', '.', '0', '.', '7'})
                QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_EQ(DialogForm().edtIP->IPString().toStdString(), "10.0.0.7");
        } else {
            // What matters is that the text changes; the test that needs the result reads it back
            // with SecondText().
            QTest::keyClicks(DialogForm().edtHost, QStringLiteral("x"));
        }
    }
    // The list that the member writes to, and an item of it.
    TXMLListBase List() const
    {
        const QString name = QString::fromLatin1(GetParam().Name);
        if (name == QLatin1String("A"))
            return Info().As();
        if (name == QLatin1String("CName"))
            return Info().CNames();
        return Info().MXs();
    }
    TXMLNode Item(int index) const
    {
        const QString name = QString::fromLatin1(GetParam().Name);
        if (name == QLatin1String("A"))
            return Info().As()[index];
        if (name == QLatin1String("CName"))
            return Info().CNames()[index];
        return Info().MXs()[index];
    }
};

TEST_P(RecordDialogTest, NewRecordOpensEmptyWithOkDisabledAndOkAppendsTheFieldsInOrder)
{
    const DialogCase &c = GetParam();
    OpenRecords([](const TXMLUserInfoType &) {});
    Click(Form().*c.NewButton);
    EXPECT_EQ(DialogForm().GroupRecord->title(), QLatin1String(c.NewTitle));
    EXPECT_EQ(DialogForm().GroupRecord->objectName(), QLatin1String(c.GroupName));
    EXPECT_TRUE(DialogForm().edtName->isEnabled());
    EXPECT_EQ(Window->focusWidget(), DialogForm().edtName);
    EXPECT_FALSE(DialogForm().btnOK->isEnabled());
    EXPECT_EQ(DialogForm().cmbTTL->count(), 7);
    EXPECT_EQ(DialogForm().cmbTTL->currentText(), QStringLiteral("1"));
    EXPECT_EQ(DialogForm().edtPreference->text(), QStringLiteral("10"));
    EXPECT_EQ(DialogForm().edtName->text(), QString());

    QTest::keyClicks(DialogForm().edtName, QStringLiteral("new"));
    // The name alone enables OK; the second field is still empty.
    EXPECT_TRUE(DialogForm().btnOK->isEnabled());
    TypeSecondField();
    // The list shows a sixtieth of what is stored: this entry is stored as 3600, which the
    // existing mail exchanger shows as 60.
    DialogForm().cmbTTL->setCurrentIndex(4);
    Click(DialogForm().btnOK);

    ASSERT_EQ(List().Count(), 1);
    EXPECT_TRUE(Info().Modified());
    EXPECT_EQ(Window->Pages().CurrentPage(), Page());
    EXPECT_EQ(Grid().RowCount(), 2);
    EXPECT_EQ(Grid().Cells(0, 1), QStringLiteral("new"));
    // The item's own element first, then its fields as written.
    EXPECT_EQ(ElementOrder(Item(0)).toStdString(), std::string(c.Name) + ' ' + c.WrittenOrder)
        << qPrintable(Item(0).XML());
    EXPECT_TRUE(Item(0).XML().contains(QStringLiteral("<TTL>3600</TTL>")));
}

TEST_P(RecordDialogTest, ExistingRecordOpensFilledWithOkDisabledUntilAChange)
{
    const DialogCase &c = GetParam();
    OpenRecords(FourRecords);
    Grid().SetRow(c.ExistingRow);
    Click(Form().rbProperty);
    EXPECT_EQ(DialogForm().GroupRecord->title(), QLatin1String(c.EditTitle));
    // The name of an existing record is fixed, so the focus starts in the second field.
    EXPECT_FALSE(DialogForm().edtName->isEnabled());
    EXPECT_EQ(Window->focusWidget(), SecondField());
    EXPECT_FALSE(DialogForm().btnOK->isEnabled());
    EXPECT_EQ(DialogForm().edtName->text(), c.Shown[0]);
    EXPECT_EQ(SecondText(), c.Shown[1]);
    // Shown[2] is empty for hosts and aliases and is compared only where the field is in use.
    if (!DialogForm().edtPreference->isHidden()) {
        EXPECT_EQ(DialogForm().edtPreference->text(), c.Shown[2]);
    }
    EXPECT_EQ(DialogForm().cmbTTL->currentText(), QLatin1String(c.ExistingTTL));

    // Cancel after changes writes nothing.
    const QString before = Info().XML();
    TypeSecondField();
    EXPECT_TRUE(DialogForm().btnOK->isEnabled());
    Click(DialogForm().btnCancel);
    EXPECT_EQ(Window->Pages().CurrentPage(), Page());
    // The whole XML is compared, so a write that did not set the modified mark would show too.
    EXPECT_EQ(Info().XML(), before);
    EXPECT_FALSE(Info().Modified());

    // OK writes into the same record; a time to live that is not offered is stored as 60.
    Grid().SetRow(c.ExistingRow);
    Click(Form().rbProperty);
    TypeSecondField();
    // Read before OK closes the dialog: SecondText() needs the dialog to be the current page.
    const QString changed = SecondText();
    Click(DialogForm().btnOK);
    EXPECT_TRUE(Info().Modified());
    EXPECT_EQ(Grid().RowCount(), 5);
    // Only the end is compared because a mail exchanger's cell begins with its preference, as in
    // [5].
    EXPECT_EQ(Grid().Cells(2, c.ExistingRow).endsWith(changed), true)
        << qPrintable(Grid().Cells(2, c.ExistingRow));
    if (QLatin1String(c.ExistingTTL).isEmpty()) {
        // The ftp host came with 45, so editing just its address also turns its time to live into
        // 60.
        EXPECT_TRUE(Item(c.ExistingIndex).XML().contains(QStringLiteral("<TTL>60</TTL>")));
    }
}

// The lambda at the end names each instance after its case, so a failure tells the record type;
// GoogleTest wants these names unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Members, RecordDialogTest,
                         ::testing::Values(DialogCase{"A",
                                                      &Ui::TPageRRsPro::sbNewHost,
                                                      2,
                                                      1,
                                                      "New Host[A]",
                                                      "Host[A] Properties",
                                                      "GroupHost",
                                                      {"ftp", "192.168.1.2", ""},
                                                      "",
                                                      "Name IPv4 TTL"},
                                           DialogCase{"CName",
                                                      &Ui::TPageRRsPro::sbNewCname,
                                                      3,
                                                      0,
                                                      "New Alias[CName]",
                                                      "Alias[CName] Properties",
                                                      "GroupCname",
                                                      {"files", "ftp.home.quillon.example", ""},
                                                      "5",
                                                      "Name Host TTL"},
                                           DialogCase{
                                               "MX",
                                               &Ui::TPageRRsPro::sbNewMX,
                                               4,
                                               0,
                                               "New Mail Exchanger[MX]",
                                               "Mail Exchanger[MX] Properties",
                                               "GroupCname",
                                               {"home.quillon.example", "mx.quillon.example", "5"},
                                               "60",
                                               "Name NameExchange Preference TTL"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(RecordsPageTest, PreferenceTakesDigitsAndDotsAndStoresTenForWhatIsNotANumber)
{
    OpenRecords([](const TXMLUserInfoType &) {});
    struct Case
    {
        const char *Typed;
        const char *Shown;
        qint32 Stored;
    };
    // The x is refused while typing; 1.5 is accepted but is no whole number, so it is stored as
    // 10, as is an empty field.
    const Case cases[] = {{"2x5", "25", 25}, {"1.5", "1.5", 10}, {"", "", 10}};
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.Typed);
        Click(Form().sbNewMX);
        auto &dialog = *Window->Pages().Instance<TPageMX>(PageId::MXRecord);
        // Clears the default of 10. In the last case nothing is typed after it, so this is the
        // change that enables OK.
        dialog.Form().edtPreference->clear();
        QTest::keyClicks(dialog.Form().edtPreference, QLatin1String(c.Typed));
        EXPECT_EQ(dialog.Form().edtPreference->text(), QLatin1String(c.Shown));
        Click(dialog.Form().btnOK);
        // Each pass appends one record, so pass i is found at index i.
        EXPECT_EQ(Info().MXs()[i].Preference(), c.Stored);
    }
}

} // namespace
