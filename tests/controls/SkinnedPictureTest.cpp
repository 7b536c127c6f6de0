/*
 * Checks that controls on a form with a picture let that picture show through, by comparing a grab
 * of the form with the picture at the same coordinates. The fixture gives the form a noise picture
 * and a page panel; a test adds its controls, calls Shown() to bring the window up to date and
 * grab it, and compares one patch. A patch must be free of text and frames, as a single differing
 * pixel fails the comparison. Two tests do without the fixture: one checks the form's size, the
 * other the opacity of a drop-down list.
 */
#include "tests/controls/SkinPicture.h"

#include "controls/TBGButton.h"
#include "controls/TBGCheckBox.h"
#include "controls/TBGComboBox.h"
#include "controls/TBGDrawGrid.h"
#include "controls/TBGEdit.h"
#include "controls/TBGForm.h"
#include "controls/TBGGroupBox.h"
#include "controls/TBGIPEdit.h"
#include "controls/TBGListBox.h"
#include "controls/TBGMemo.h"
#include "controls/TBGPanel.h"
#include "controls/TBGRadioButton.h"
#include "controls/TBGSource.h"
#include "controls/TBGTabSet.h"
#include "controls/TBGTrackBar.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace {

// A form showing a noise picture, with one page panel on it.
class SkinnedForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Source = new TBGSource(&Form);
        Source->SetBitmap(Picture);
        Page = new TBGPanel(&Form);
        // The page ends at 30 + 330 = 360 and 40 + 240 = 280, inside the 400 by 320 picture, and
        // still does after a move to (45, 52).
        Page->setGeometry(30, 40, 330, 240);
    }

    QImage Shown()
    {
        if (!Form.isVisible()) {
            Form.show();
            // EXPECT and not ASSERT, which would need a function returning void.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
        }
        // Handles what a move or a scroll has queued, so the grab sees its effect.
        QCoreApplication::processEvents();
        return GrabWindow(&Form);
    }

    const QPixmap Picture = NoisePicture({400, 320});
    TBGForm Form;
    TBGSource *Source = nullptr;
    TBGPanel *Page = nullptr;
};

class EditOnGroupBox : public SkinnedForm, public ::testing::WithParamInterface<bool>
{
};

TEST_P(EditOnGroupBox, ShowsPictureUnderItAlsoAfterMoves)
{
    // Optionally a plain container between page and group box, which has no picture to give.
    QWidget *holder = Page;
    if (GetParam()) {
        holder = new QWidget(Page);
        holder->setGeometry(7, 5, 300, 220);
    }
    auto *group = new TBGGroupBox(holder);
    group->setTitle(QStringLiteral("Group"));
    group->setGeometry(20, 25, 250, 160);
    auto *edit = new TBGEdit(group);
    edit->setGeometry(15, 40, 150, 26);
    edit->setText(QStringLiteral("ab"));
    // Right of the text and inside the frame.
    const QRect clear(60, 5, 84, 16);

    // In the direct case the patch starts at x = 30 + 20 + 15 + 60 = 125 and y = 40 + 25 + 40 + 5
    // = 110 of the window; the container adds (7, 5).
    EXPECT_TRUE(ShowsPicture(Shown(), Picture, InWindow(edit, clear)));

    // The edit keeps its place in the group box and yet lies over another part of the picture, so
    // a move of an ancestor alone has to reach it.
    Page->move(45, 52);
    EXPECT_TRUE(ShowsPicture(Shown(), Picture, InWindow(edit, clear))) << "after the page moved";

    // Now the edit itself moves, by (17, 31) within a parent that stays put.
    edit->move(32, 71);
    EXPECT_TRUE(ShowsPicture(Shown(), Picture, InWindow(edit, clear))) << "after the edit moved";
}

INSTANTIATE_TEST_SUITE_P(Nesting, EditOnGroupBox, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Container" : "Direct"; });

TEST_F(SkinnedForm, BorderedPanelHandsChildrenThePictureInsideTheBorder)
{
    auto *panel = new TBGPanel(&Form);
    panel->setGeometry(37, 29, 200, 150);
    panel->SetSingleLineBorder(true);
    auto *child = new TBGPanel(panel);
    // The child is placed from the contents rectangle, so it starts 10 pixels inside the border
    // whatever the border's width.
    const QPoint contents = panel->contentsRect().topLeft();
    child->setGeometry(QRect(contents + QPoint(10, 10), QSize(60, 40)));

    // Two pixels on each side leave 200 - 4 by 150 - 4, the 196 by 146 expected of the background
    // below.
    EXPECT_EQ(contents, QPoint(2, 2));
    EXPECT_TRUE(ShowsPicture(Shown(), Picture, InWindow(child, child->rect())));
    // The next line dereferences the pointer, so the test has to stop here when it is null.
    ASSERT_NE(panel->GetBackground(), nullptr);
    EXPECT_EQ(panel->GetBackground()->size(), QSize(196, 146));
}

TEST(SkinnedFormSize, BitmapGivesTheFormItsClientArea)
{
    TBGForm form;
    auto *source = new TBGSource(&form);
    source->SetBitmap(NoisePicture({605, 441}));
    // The form is never shown here, so the size has to come from SetBitmap() itself.
    EXPECT_EQ(form.size(), QSize(605, 441));
    EXPECT_EQ(form.contentsRect().size(), QSize(605, 441));
}

// A view scrolled by one page still shows the picture, not the old pixels moved along.
TEST_F(SkinnedForm, ScrolledListShowsPictureInItsEmptyArea)
{
    auto *list = new TBGListBox(Page);
    list->setGeometry(20, 30, 170, 140);
    for (int i = 1; i <= 40; ++i)
        list->addItem(QString::number(i));
    // Draws the unscrolled list first; without it there would be no old pixels for the scroll to
    // move along.
    Shown();

    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Without a real scroll the comparison below would prove nothing.
    ASSERT_GT(list->verticalScrollBar()->value(), 0);
    const QRect viewport = list->viewport()->geometry();
    // Starts 60 pixels in, right of the short numbers, and leaves 4 pixels free at the right and 2
    // at the top and bottom.
    const QRect empty(viewport.left() + 60, viewport.top() + 2, viewport.width() - 64,
                      viewport.height() - 4);
    EXPECT_TRUE(ShowsPicture(Shown(), Picture, InWindow(list, empty)));
}

TEST_F(SkinnedForm, ScrolledGridShowsPictureInItsEmptyArea)
{
    auto *grid = new TBGDrawGrid(Page);
    grid->setGeometry(20, 30, 200, 150);
    grid->SetColCount(2);
    grid->SetColWidth(0, 40);
    grid->SetColWidth(1, 40);
    // Forty rows of 16 pixels need at least 640, far more than the grid's height of 150, so there
    // is a page to scroll.
    grid->SetDefaultRowHeight(16);
    grid->SetRowCount(40);
    for (int row = 0; row < 40; ++row)
        grid->SetCells(0, row, QString::number(row));
    Shown();

    grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    const QRect viewport = grid->viewport()->geometry();
    // The two columns take 40 + 40 = 80 pixels; the patch starts at 84 and ends 4 short of the
    // right edge.
    const QRect empty(viewport.left() + 84, viewport.top() + 2, viewport.width() - 88,
                      viewport.height() - 4);
    EXPECT_TRUE(ShowsPicture(Shown(), Picture, InWindow(grid, empty)));
}

// Every member leaves its face to the picture: a patch where the control would show its face
// colour shows the picture's pixels.
struct FaceCase
{
    const char *Name;
    QSize Size;
    // In the control's own coordinates; the test translates it to the window.
    QRect Face;
    // Makes the control as a child of the given widget; the test sets its geometry afterwards.
    std::function<QWidget *(QWidget *)> Make;
};

template <class T> std::function<QWidget *(QWidget *)> Plain()
{
    return [](QWidget *parent) { return new T(parent); };
}

template <class T> std::function<QWidget *(QWidget *)> Captioned(const char *caption)
{
    // The lambda copies the pointer and not the text, so the caption has to outlive it, as the
    // string literals in the table do.
    return [caption](QWidget *parent) {
        auto *control = new T(parent);
        control->setText(QString::fromLatin1(caption));
        return control;
    };
}

// Each patch lies inside its control and clear of what the control draws itself. The check box's
// runs from x = 100 to 155 of 160, right of the caption; the group box's starts at y = 30, below
// the title.
const FaceCase FaceCases[] = {
    {"Panel", {60, 40}, {0, 0, 60, 40}, Plain<TBGPanel>()},
    {"Edit", {120, 26}, {6, 6, 108, 14}, Plain<TBGEdit>()},
    {"Memo", {120, 60}, {6, 6, 108, 48}, Plain<TBGMemo>()},
    {"Button", {100, 30}, {4, 4, 22, 22}, Captioned<TBGButton>("Go")},
    {"CheckBox", {160, 24}, {100, 2, 55, 20}, Captioned<TBGCheckBox>("Go")},
    {"RadioButton", {160, 24}, {100, 2, 55, 20}, Captioned<TBGRadioButton>("Go")},
    {"GroupBox",
     {160, 80},
     {6, 30, 148, 44},
     [](QWidget *parent) {
         auto *group = new TBGGroupBox(parent);
         group->setTitle(QStringLiteral("G"));
         return group;
     }},
    {"ComboBox",
     {120, 26},
     {40, 5, 40, 16},
     [](QWidget *parent) {
         auto *combo = new TBGComboBox(parent);
         combo->addItem(QStringLiteral("a"));
         return combo;
     }},
    {"TabSet",
     {200, 28},
     {150, 2, 45, 20},
     [](QWidget *parent) {
         auto *tabs = new TBGTabSet(parent);
         tabs->addTab(QStringLiteral("A"));
         return tabs;
     }},
    {"TrackBar", {160, 34}, {120, 0, 35, 4}, Plain<TBGTrackBar>()},
    {"ListBox", {120, 80}, {6, 6, 108, 68}, Plain<TBGListBox>()},
    {"DrawGrid",
     {120, 80},
     {6, 30, 108, 24},
     [](QWidget *parent) {
         auto *grid = new TBGDrawGrid(parent);
         grid->SetRowCount(1);
         return grid;
     }},
    {"IPEdit", {145, 21}, {4, 3, 8, 15}, Plain<TBGIPEdit>()},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaceCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const FaceCase &face, std::ostream *out)
{
    *out << face.Name;
}

class ControlFace : public SkinnedForm, public ::testing::WithParamInterface<FaceCase>
{
};

TEST_P(ControlFace, ShowsThePicture)
{
    QWidget *control = GetParam().Make(Page);
    // With the page at (30, 40) the control starts at (47, 63) of the window.
    control->setGeometry(QRect(QPoint(17, 23), GetParam().Size));
    EXPECT_TRUE(ShowsPicture(Shown(), Picture, InWindow(control, GetParam().Face)));
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Members, ControlFace, ::testing::ValuesIn(FaceCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(SkinnedComboBox, DropDownListStaysOpaque)
{
    TBGComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.show();
    combo.showPopup();
    // The popup is a window of its own with no form picture behind it, so both the list's
    // background and the window around it need full alpha.
    EXPECT_EQ(combo.view()->palette().color(QPalette::Base).alpha(), 255);
    EXPECT_EQ(combo.view()->window()->palette().color(QPalette::Window).alpha(), 255);
    combo.hidePopup();
}

} // namespace
