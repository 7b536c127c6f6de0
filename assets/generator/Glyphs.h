#pragma once

// Line glyphs drawn in a 24 by 24 design box and scaled to any size, so the page buttons, the
// group tiles and the small icons share one drawing.
#include <QColor>
#include <QRectF>

class QPainter;

enum class TGlyph
{
    Person,
    Globe,
    List,
    Tree,
    TreeUp,
    TreeDown,
    Gear,
    Key,
    Card,
    Clock,
    Arrows,
    Server,
    Plug,
    Folder,
    File,
    Record,
    Monitor,
    Link,
    Envelope,
    Cross,
    Sliders,
    Refresh,
    Slash,
    Wand,
    Gauge,
    Shield,
    Check,
    Plus,
    Pencil
};

// `weight` is the stroke width in design units.
void DrawGlyph(QPainter &p, TGlyph glyph, const QRectF &box, const QColor &ink, qreal weight = 2.0);
