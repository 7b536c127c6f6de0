/*
 * Splits the painting of a body cell in two: the style draws background and selection from an
 * option stripped of its contents, then the grid draws the contents over them.
 */
#include "controls/TBGGridDelegate.h"

#include "controls/TBGDrawGrid.h"

#include <QApplication>
#include <QPainter>

TBGGridDelegate::TBGGridDelegate(TBGDrawGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

void TBGGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    // Without this flag and the icon the style has nothing of its own to draw under the grid's
    // text.
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Model row 0 is grid row 1 when there is a heading. The clip and pen set for this cell are
    // undone afterwards, since the view paints its cells with one painter.
    FGrid->OnDrawCell(index.column(), index.row() + FGrid->FixedRows(), *painter, option.rect,
                      selected);
    painter->restore();
}
