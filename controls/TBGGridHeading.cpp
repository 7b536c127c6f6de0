/*
 * Paints the heading cells as row 0 of the grid, through the same OnDrawCell as the body, over a
 * translucent tint that lets the picture show.
 */
#include "controls/TBGGridHeading.h"

#include "controls/TBGDrawGrid.h"

#include <QPainter>

TBGGridHeading::TBGGridHeading(TBGDrawGrid *grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid)
{
    setSectionResizeMode(QHeaderView::Interactive);
    setHighlightSections(false);
    setSectionsClickable(false);
}

void TBGGridHeading::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // A faint tint and thin lines; the style would fill the heading with the button colour.
    painter->fillRect(rect, QColor(255, 255, 255, 110));
    painter->setPen(QColor(0, 0, 0, 70));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());

    // The clip keeps a long caption out of the next section. The restore matters because the
    // drawing code may change the painter, which goes on to other sections.
    painter->save();
    painter->setClipRect(rect);
    painter->setPen(palette().color(QPalette::ButtonText));
    FGrid->OnDrawCell(logicalIndex, 0, *painter, rect, false);
    painter->restore();
}
