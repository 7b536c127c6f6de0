/*
 * Maps rows counted as on the screen onto a table widget, which keeps its heading apart from its
 * rows. Row numbers are shifted by FFixedRows on the way in and out, and CellItem chooses between
 * heading and table items for the cell texts. The delegate and the heading both call back into
 * OnDrawCell to paint, so one handler serves heading and body alike.
 */
#include "controls/TBGDrawGrid.h"

#include "controls/TBGGridDelegate.h"
#include "controls/TBGGridHeading.h"

#include <QHeaderView>
#include <QPainter>

TBGDrawGrid::TBGDrawGrid(QWidget *parent)
    : TBGControl(parent, {QPalette::Base, QPalette::AlternateBase})
{
    auto *heading = new TBGGridHeading(this);
    // A style set on one widget does not reach its children, so the heading is given the grid's.
    // It must be installed before SetDefaultRowHeight below, which fixes the height of the current
    // heading.
    heading->setStyle(style());
    setHorizontalHeader(heading);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lets rows be as low as one pixel; a larger minimum would override small default heights.
    verticalHeader()->setMinimumSectionSize(1);
    setItemDelegate(new TBGGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control; the arrows move between rows.
    setTabKeyNavigation(false);
    setWordWrap(false);
    SetColCount(5);
    SetRowCount(5);
    SetDefaultRowHeight(24);
}

void TBGDrawGrid::SetColCount(int count)
{
    setColumnCount(count);
    // Without an item of its own a heading cell would be read out as its column number.
    for (int col = 0; col < count; ++col) {
        if (!horizontalHeaderItem(col))
            setHorizontalHeaderItem(col, new QTableWidgetItem());
    }
}

void TBGDrawGrid::SetRowCount(int count)
{
    // With a heading, 5 rows on the screen are 4 in the table. A count of 0 gives 0 table rows,
    // not -1.
    setRowCount(qMax(0, count - FFixedRows));
}

void TBGDrawGrid::SetFixedRows(int count)
{
    // Read before FFixedRows changes, because RowCount() depends on it. A total of 5 with a
    // heading has 4 table rows; without one it gets 5.
    const int total = RowCount();
    FFixedRows = qBound(0, count, 1);
    horizontalHeader()->setVisible(FFixedRows == 1);
    SetRowCount(total);
}

int TBGDrawGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TBGDrawGrid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
}

int TBGDrawGrid::Row() const
{
    // With no current cell currentRow() is -1, and the result is the first row below the heading.
    return qMax(0, currentRow()) + FFixedRows;
}

void TBGDrawGrid::SetRow(int row)
{
    setCurrentCell(row - FFixedRows, qMax(0, currentColumn()));
}

QString TBGDrawGrid::Cells(int col, int row) const
{
    const QTableWidgetItem *item = CellItem(col, row);
    return item ? item->text() : QString();
}

void TBGDrawGrid::SetCells(int col, int row, const QString &text)
{
    if (QTableWidgetItem *item = CellItem(col, row)) {
        item->setText(text);
        return;
    }
    if (row < FFixedRows)
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
    else
        setItem(row - FFixedRows, col, new QTableWidgetItem(text));
}

void TBGDrawGrid::OnDrawCell(int col, int row, QPainter &painter, const QRect &rect, bool selected)
{
    if (FOnDrawCell) {
        FOnDrawCell(col, row, painter, rect, selected);
        return;
    }
    painter.drawText(rect.adjusted(2, 0, -2, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Cells(col, row));
}

void TBGDrawGrid::scrollContentsBy(int dx, int dy)
{
    TBGBackground::ScrollInOneFrame(viewport(), [&] { QTableWidget::scrollContentsBy(dx, dy); });
}

QTableWidgetItem *TBGDrawGrid::CellItem(int col, int row) const
{
    // With a heading, row 0 is a header item and row 3 is table row 2. The result is null for a
    // cell that has no item yet.
    if (row < FFixedRows)
        return horizontalHeaderItem(col);
    return item(row - FFixedRows, col);
}
