/*
 * Gives list grids a common layout, fits their row count to the data and paints a cell as an
 * optional icon followed by text. SetUp comes first; ShowRows follows whenever the number of
 * entries changes.
 */
#include "tool/PageGrid.h"

#include "controls/TBGDrawGrid.h"

#include <QPainter>

namespace PageGrid {

void SetUp(TBGDrawGrid &grid, std::initializer_list<int> widths)
{
    grid.SetColCount(int(widths.size()));
    int col = 0;
    for (const int width : widths)
        grid.SetColWidth(col++, width);
    grid.SetDefaultRowHeight(16);
    grid.setShowGrid(false);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.SetRowCount(2);
}

void ShowRows(TBGDrawGrid &grid, int entries)
{
    const int selected = grid.Row();
    // One row more than the entries, and never below two: 0 entries give 2 rows, 5 give 6.
    grid.SetRowCount(qMax(entries + 1, 2));
    // A selection past the end moves to the last row: row 5 with 3 entries becomes row 3.
    grid.SetRow(qMin(selected, grid.RowCount() - 1));
    grid.viewport()->update();
}

void DrawCell(QPainter &painter, const QRect &rect, const QPixmap *icon, int gap,
              const QString &text)
{
    int x = rect.left() + 2;
    if (icon) {
        painter.drawPixmap(x, rect.top(), *icon);
        // The logical width keeps the text in place for high-resolution icons, whose pixel width
        // is larger.
        x += qRound(icon->deviceIndependentSize().width()) + gap;
    }
    // QRect::right() is the last column inside, hence the + 1: a cell from 0, 100 wide, without
    // icon gives x 2 and width 98.
    const QRect textRect(x, rect.top() + 1, rect.right() - x + 1, rect.height() - 1);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace PageGrid
