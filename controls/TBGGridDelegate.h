#pragma once

#include <QStyledItemDelegate>

class TBGDrawGrid;

// Draws a grid cell's background and selection as the style does, then lets the grid draw the
// cell's contents.
class TBGGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TBGGridDelegate(TBGDrawGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    TBGDrawGrid *const FGrid;
};
