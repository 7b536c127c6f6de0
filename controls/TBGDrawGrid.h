#pragma once

#include "controls/TBGControl.h"

#include <QTableWidget>

#include <functional>

// A grid whose cells the page draws itself, over the window picture. Rows and columns count as
// on the screen: with a heading row (FixedRows 1, the default) row 0 is the heading, which stays
// in place while the other rows scroll. Cell texts given with SetCells are what screen readers
// read; what is drawn is up to OnDrawCell.
class TBGDrawGrid : public TBGControl<QTableWidget>
{
    Q_OBJECT
public:
    using TDrawCellEvent =
        std::function<void(int col, int row, QPainter &painter, const QRect &rect, bool selected)>;

    explicit TBGDrawGrid(QWidget *parent = nullptr);

    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    // Counts the heading row too.
    int RowCount() const { return rowCount() + FFixedRows; }
    void SetRowCount(int count);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int count);
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    // The current row, never the heading row.
    int Row() const;
    void SetRow(int row);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);

    void SetOnDrawCell(TDrawCellEvent handler) { FOnDrawCell = std::move(handler); }
    // Draws one cell with the painter's pen set for the cell's text: the handler when there is
    // one, otherwise the cell's text. Subclasses may draw themselves instead.
    virtual void OnDrawCell(int col, int row, QPainter &painter, const QRect &rect, bool selected);

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    QTableWidgetItem *CellItem(int col, int row) const;

    TDrawCellEvent FOnDrawCell;
    int FFixedRows = 1;
};
