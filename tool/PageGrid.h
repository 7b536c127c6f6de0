#pragma once

#include "common/QuillonError.h"

#include <initializer_list>

class QPainter;
class QPixmap;
class QRect;
class QString;
class TBGDrawGrid;

// The list grids of the records and hierarchy pages: a heading row over one line per entry.
namespace PageGrid {

// Fixed columns of these widths, one-line rows, no lines between the cells, no horizontal
// scrolling.
void SetUp(TBGDrawGrid &grid, std::initializer_list<int> widths);
// A row per entry under the heading, one empty row when there is none; the selection stays on
// its row while that row is still there.
void ShowRows(TBGDrawGrid &grid, int entries);
// The cell's icon, when one is given, then its text, gap pixels after the icon.
void DrawCell(QPainter &painter, const QRect &rect, const QPixmap *icon, int gap,
              const QString &text);

// A field of an entry: one that is empty or unreadable shows as fallback.
template <class TRead, class TValue> TValue Field(TRead read, TValue fallback)
{
    try {
        return read();
    } catch (const QuillonError &) {
        return fallback;
    }
}

} // namespace PageGrid
