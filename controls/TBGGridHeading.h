#pragma once

#include <QHeaderView>

class TBGDrawGrid;

// The heading row of a draw grid: the style's section face, then the grid draws row 0.
class TBGGridHeading : public QHeaderView
{
    Q_OBJECT
public:
    explicit TBGGridHeading(TBGDrawGrid *grid);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TBGDrawGrid *const FGrid;
};
