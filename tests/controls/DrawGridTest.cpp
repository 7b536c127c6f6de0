/*
 * Checks the grid's drawing hook and how its cells map to table items. The grid counts cells as
 * column and row with the heading as row 0, while the underlying table keeps headings apart and
 * counts data rows from 0. The first test records what the hook is called with, the second
 * compares both ways of addressing the same text.
 */
#include "controls/TBGDrawGrid.h"

#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using TDrawn = std::set<std::tuple<int, int, bool>>;

// Records column, row and the selected flag. A set is used because a cell may be painted several
// times; a cell drawn once selected and once not would leave two entries and fail.
TEST(DrawGrid, HookDrawsEveryCellWithTheRowAsShown)
{
    TBGDrawGrid grid;
    grid.resize(300, 200);
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetDefaultRowHeight(16);
    grid.SetRow(2);
    TDrawn drawn;
    grid.SetOnDrawCell([&](int col, int row, QPainter &, const QRect &, bool selected) {
        drawn.insert({col, row, selected});
    });
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Renders the grid into a pixmap, so the hook runs here whatever the window system has painted
    // so far.
    grid.grab();

    // Selection covers the whole row: both cells of row 2 are selected, though only the row was
    // set. The heading cells go through the hook too, as row 0.
    const TDrawn expected = {{0, 0, false}, {1, 0, false}, {0, 1, false},
                             {1, 1, false}, {0, 2, true},  {1, 2, true}};
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(grid.Row(), 2);
}

TEST(DrawGrid, CellTextsAreTheItemTextsScreenReadersRead)
{
    TBGDrawGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(3);
    grid.SetCells(0, 0, QStringLiteral("Name"));
    grid.SetCells(1, 2, QStringLiteral("www"));

    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QString()) << "no column number";
    // Grid cell column 1, row 2 is table item row 1, column 1: one row is taken off for the
    // heading, and item() takes the row first.
    EXPECT_EQ(grid.item(1, 1)->text(), QStringLiteral("www"));
    EXPECT_EQ(grid.Cells(1, 2), QStringLiteral("www"));

    // Without the heading row every row scrolls and row 0 is a data row.
    grid.SetFixedRows(0);
    // The count stays at 3, but now all three are data rows, so grid row 0 and table row 0 are the
    // same.
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    grid.SetCells(0, 0, QStringLiteral("first"));
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("first"));
}

} // namespace
