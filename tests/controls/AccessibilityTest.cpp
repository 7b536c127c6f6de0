/*
 * Checks what a screen reader is told about the skinned controls. Populate fills one form with the
 * controls, Walk copies the role, name and state of every node it reaches from the form's
 * accessible interface into a flat list, and the test searches that list for the expected pairs.
 * Names come from a control's own text, from an explicit accessible name or from a label set as
 * its buddy, so the form uses all three ways.
 */
#include "controls/TBGButton.h"
#include "controls/TBGCheckBox.h"
#include "controls/TBGComboBox.h"
#include "controls/TBGDrawGrid.h"
#include "controls/TBGEdit.h"
#include "controls/TBGForm.h"
#include "controls/TBGGroupBox.h"
#include "controls/TBGIPEdit.h"
#include "controls/TBGLabel.h"
#include "controls/TBGListBox.h"
#include "controls/TBGMemo.h"
#include "controls/TBGPanel.h"
#include "controls/TBGRadioButton.h"
#include "controls/TBGTabSet.h"
#include "controls/TBGTrackBar.h"
#if __has_include("TPicBtn.h")
#include "controls/TPicBtn.h"
#define QUILLON_HAVE_PICBTN 1
#endif

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds copies, so the checks do not depend on the accessible interfaces after the walk.
struct TNode
{
    QAccessible::Role Role;
    QString Name;
    QAccessible::State State;
};

// Parents are recorded before their children. The depth limit ends the recursion even if a control
// reports itself or an ancestor as its child; null children are skipped.
void Walk(QAccessibleInterface *node, std::vector<TNode> &found, int depth = 0)
{
    if (!node || depth > 12)
        return;
    found.push_back({node->role(), node->text(QAccessible::Name), node->state()});
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), found, depth + 1);
}

// The parent owns the control, so the returned pointer stays valid as long as the form does.
template <class T> T *Add(QWidget *parent, int y)
{
    auto *control = new T(parent);
    control->move(10, y);
    return control;
}

// A label for a control, as the pages pair them.
void Label(QWidget *parent, const char *caption, QWidget *buddy)
{
    auto *label = new TBGLabel(QString::fromLatin1(caption), parent);
    label->setBuddy(buddy);
}

// One window holding every member, captions with mnemonics, the edits named by their labels.
void Populate(TBGForm &form)
{
    auto *page = Add<TBGPanel>(&form, 0);
    // Tall enough for the lowest control, which is placed at 680.
    page->resize(400, 800);
    page->setAccessibleName(QStringLiteral("Page"));
    auto *group = Add<TBGGroupBox>(page, 10);
    group->setTitle(QStringLiteral("&Account"));
    // The label text should reach the edit without its mnemonic sign: "&Domain:" is expected as
    // "Domain:" on both the label and the edit.
    Label(group, "&Domain:", Add<TBGEdit>(group, 20));
    Add<TBGButton>(page, 100)->setText(QStringLiteral("&OK"));
    auto *connect = Add<TBGCheckBox>(page, 130);
    connect->setText(QStringLiteral("&Connect automatically"));
    connect->setChecked(true);
    Add<TBGRadioButton>(page, 160)->setText(QStringLiteral("O&nline"));
    Add<TBGMemo>(page, 190)->setAccessibleName(QStringLiteral("Notes"));
    Label(page, "&TTL:", Add<TBGComboBox>(page, 260));
    Label(page, "Do&mains:", Add<TBGListBox>(page, 290));
    auto *grid = Add<TBGDrawGrid>(page, 400);
    // Cell arguments are column, then row. Row 0 is the heading, so "Name" should appear as a
    // column header and "www", in row 1, as a cell.
    grid->SetCells(0, 0, QStringLiteral("Name"));
    grid->SetCells(0, 1, QStringLiteral("www"));
    grid->setAccessibleName(QStringLiteral("Records"));
    auto *tabs = Add<TBGTabSet>(page, 520);
    tabs->addTab(QStringLiteral("&Hosts"));
    tabs->setAccessibleName(QStringLiteral("Record kinds"));
    Label(page, "&Heartbeat:", Add<TBGTrackBar>(page, 560));
    Label(page, "&Server:", Add<TBGIPEdit>(page, 600));
    // Has no label on purpose: its group and number boxes must fall back to the name "IP Address".
    Add<TBGIPEdit>(page, 640);
#ifdef QUILLON_HAVE_PICBTN
    Add<TPicBtn>(page, 680)->setText(QStringLiteral("&Sign in"));
#endif
}

TEST(SkinnedAccessibility, EveryControlHasItsRoleAndName)
{
    // Turns accessibility on for the process, as no screen reader need be running during the test.
    QAccessible::setActive(true);
    TBGForm form;
    form.resize(420, 820);
    Populate(form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    std::vector<TNode> found;
    Walk(QAccessible::queryAccessibleInterface(&form), found);
    // Role and name must both match, because a label and its control share a name: "Domain:"
    // occurs as StaticText and as EditableText. The pointer refers into the vector, which is not
    // changed after the walk.
    const auto find = [&](QAccessible::Role role, const char *name) -> const TNode * {
        for (const TNode &node : found) {
            if (node.Role == role && node.Name == QString::fromUtf8(name))
                return &node;
        }
        return nullptr;
    };
    // A labelled address edit is a group named by its label, and its four boxes add their
    // position, as in "Server:, first number". Without that suffix the boxes could not be told
    // apart by ear.
    const struct
    {
        QAccessible::Role Role;
        const char *Name;
    } expected[] = {
        {QAccessible::Pane, "Page"},
        {QAccessible::Grouping, "Account"},
        {QAccessible::StaticText, "Domain:"},
        {QAccessible::EditableText, "Domain:"},
        {QAccessible::PushButton, "OK"},
        {QAccessible::CheckBox, "Connect automatically"},
        {QAccessible::RadioButton, "Online"},
        {QAccessible::EditableText, "Notes"},
        {QAccessible::ComboBox, "TTL:"},
        {QAccessible::List, "Domains:"},
        {QAccessible::Table, "Records"},
        {QAccessible::ColumnHeader, "Name"},
        {QAccessible::Cell, "www"},
        {QAccessible::PageTab, "Hosts"},
        {QAccessible::Slider, "Heartbeat:"},
        {QAccessible::Grouping, "Server:"},
        {QAccessible::EditableText, "Server:, first number"},
        {QAccessible::EditableText, "Server:, second number"},
        {QAccessible::EditableText, "Server:, third number"},
        {QAccessible::EditableText, "Server:, fourth number"},
        {QAccessible::Grouping, "IP Address"},
        {QAccessible::EditableText, "IP Address, first number"},
        {QAccessible::EditableText, "IP Address, fourth number"},
#ifdef QUILLON_HAVE_PICBTN
        {QAccessible::PushButton, "Sign in"},
#endif
    };
    for (const auto &e : expected)
        EXPECT_NE(find(e.Role, e.Name), nullptr) << "role " << e.Role << " name " << e.Name;

    const TNode *connect = find(QAccessible::CheckBox, "Connect automatically");
    // Stops here if the box was not found, since the next line follows the pointer.
    ASSERT_NE(connect, nullptr);
    EXPECT_TRUE(connect->State.checkable && connect->State.checked);
    // Only "Name" was given as a heading. A header without text must have an empty name, not a
    // column number that would be read aloud.
    for (const TNode &node : found) {
        if (node.Role == QAccessible::ColumnHeader) {
            EXPECT_TRUE(node.Name.isEmpty() || node.Name == u"Name") << node.Name.toStdString();
        }
    }
}

} // namespace
