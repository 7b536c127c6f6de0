#pragma once

#include "controls/TBGDrawGrid.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>

// What a grid's drawing hook paints into one cell, on a transparent cell.
inline QImage DrawnCell(TBGDrawGrid &grid, int col, int row)
{
    QImage image(grid.ColWidth(col), grid.DefaultRowHeight(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    grid.OnDrawCell(col, row, painter, image.rect(), false);
    return image;
}

// A picture as a cell shows it: drawn at 0,0 on a transparent image of that size.
inline QImage Picture(const char *path, QSize size = {16, 16})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, QPixmap(QString::fromLatin1(path)));
    return image;
}
