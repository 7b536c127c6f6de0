/*
 * Draws small pictograms with a QPainter from coordinates laid out in a 24 by 24 box. DrawGlyph
 * maps that box onto the caller's rectangle, sets a round-capped pen and an empty brush, and hands
 * over to DrawInDesignBox, which picks the drawing function for the requested value. Those
 * functions take the stroke from the painter as they find it, so they depend on DrawGlyph having
 * prepared it. Where one needs a different pen or brush it saves the painter first and restores it
 * afterwards, which keeps later strokes of the same glyph as outlines.
 */
#include "assets/generator/Glyphs.h"

#include "assets/generator/PictureKit.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

void Line(QPainter &p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

// Fills a shape without stroking its edge, so its size does not grow with the glyph's weight. The
// restore matters to callers such as Card, which draws two lines with the original pen straight
// afterwards.
void FillPath(QPainter &p, const QPainterPath &path, const QColor &ink)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(path);
    p.restore();
}

void Person(QPainter &p, const QColor &ink)
{
    // The head covers y 3.2 to 11.8 and the shoulders start at y 13, so a gap of 1.2 units keeps
    // the two parts apart when the glyph is small.
    QPainterPath path;
    path.addEllipse(QPointF(12, 7.5), 4.3, 4.3);
    path.moveTo(3.5, 21);
    path.cubicTo(3.5, 15.5, 7.5, 13, 12, 13);
    path.cubicTo(16.5, 13, 20.5, 15.5, 20.5, 21);
    path.closeSubpath();
    FillPath(p, path, ink);
}

void Globe(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QRectF(8, 3, 8, 18));
    Line(p, 3, 12, 21, 12);
    // At 4.5 units from the centre a circle of radius 9 is about 7.8 wide to each side, so its
    // edge lies near x 4.2 and 19.8. The lines end a little inside that, and their round caps
    // close the distance to the outline.
    Line(p, 4.8, 7.5, 19.2, 7.5);
    Line(p, 4.8, 16.5, 19.2, 16.5);
}

void List(QPainter &p, const QColor &ink)
{
    for (const qreal y : {6.0, 12.0, 18.0}) {
        // fillRect takes its colour directly, so the bullet needs no change to pen or brush. The
        // square is 3.2 high and starts 1.6 above y, which centres it on its line.
        p.fillRect(QRectF(3, y - 1.6, 3.2, 3.2), ink);
        Line(p, 9.5, y, 21, y);
    }
}

// Which nodes of the tree are filled: 1 the top one, 2 the lower ones.
void Tree(QPainter &p, const QColor &ink, int filled)
{
    const QRectF top(8.5, 2.5, 7, 5.5);
    const QRectF left(2.5, 16, 7, 5.5);
    const QRectF right(14.5, 16, 7, 5.5);
    // The connectors are tied to the boxes: the stem leaves the top box at its lower edge, y 8,
    // and the drops meet the lower boxes at y 16. Their x values are box centres, for example 2.5
    // + 3.5 = 6 on the left and 14.5 + 3.5 = 18 on the right. Moving a box means moving its
    // connector too.
    Line(p, 12, 8, 12, 12);
    Line(p, 6, 12, 18, 12);
    Line(p, 6, 12, 6, 16);
    Line(p, 18, 12, 18, 16);
    p.save();
    // The value is tested as bits: 0 leaves three outlines, 1 fills the top box and 2 fills both
    // lower ones. NoBrush is set explicitly in the other case, because the brush chosen for the
    // top box would otherwise carry over to the lower pair.
    p.setBrush(filled & 1 ? QBrush(ink) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(top, 1.2, 1.2);
    p.setBrush(filled & 2 ? QBrush(ink) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(left, 1.2, 1.2);
    p.drawRoundedRect(right, 1.2, 1.2);
    p.restore();
}

void Gear(QPainter &p, const QColor &ink)
{
    QPolygonF outline;
    // Sixteen steps of 22.5 degrees alternate between eight teeth at radius 10.5 and eight valleys
    // at 7.8. Each step adds the two ends of its span: the tooth at k = 0 covers -9 to 9 degrees
    // and the valley at k = 1 covers 11 to 34, so the flank between them takes 2 degrees. Widening
    // one half-angle narrows the flanks, and the two must stay below 22.5 together or the outline
    // runs back on itself.
    for (int k = 0; k < 16; ++k) {
        const qreal angle = k * 22.5;
        const qreal radius = k % 2 == 0 ? 10.5 : 7.8;
        const qreal half = k % 2 == 0 ? 9.0 : 11.5;
        for (const qreal a : {angle - half, angle + half}) {
            const qreal r = qDegreesToRadians(a);
            outline << QPointF(12 + radius * qCos(r), 12 - radius * qSin(r));
        }
    }
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    path.addEllipse(QPointF(12, 12), 3.3, 3.3);
    // Odd-even filling leaves the inner circle as a hole, whichever way round the two outlines
    // run.
    path.setFillRule(Qt::OddEvenFill);
    FillPath(p, path, ink);
}

void Key(QPainter &p)
{
    p.drawEllipse(QPointF(7.5, 12), 4.5, 4.5);
    // The shaft starts at x 12 because the ring's right edge is there: 7.5 + 4.5.
    Line(p, 12, 12, 21, 12);
    Line(p, 18, 12, 18, 15.5);
    Line(p, 21, 12, 21, 15);
}

void Card(QPainter &p, const QColor &ink)
{
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
    QPainterPath person;
    person.addEllipse(QPointF(8, 10), 2.1, 2.1);
    person.moveTo(4.6, 16.2);
    person.cubicTo(4.6, 13.8, 6.2, 12.8, 8, 12.8);
    person.cubicTo(9.8, 12.8, 11.4, 13.8, 11.4, 16.2);
    person.closeSubpath();
    FillPath(p, person, ink);
    Line(p, 14, 10, 18.5, 10);
    Line(p, 14, 14, 18.5, 14);
}

void Clock(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
    Line(p, 12, 12, 12, 6.5);
    Line(p, 12, 12, 16, 14.5);
}

// Draws an open arrow head by stepping back from the tip and out to both sides. The direction must
// have length 1, or the head is scaled by it as well as by size. For tip (20, 8), direction (1, 0)
// and size 3.5 the ends are (16.5, 11.5) and (16.5, 4.5).
void ArrowHead(QPainter &p, QPointF tip, QPointF direction, qreal size)
{
    const QPointF normal(-direction.y(), direction.x());
    p.drawPolyline(QPolygonF(
        {tip - direction * size + normal * size, tip, tip - direction * size - normal * size}));
}

void Arrows(QPainter &p)
{
    Line(p, 4, 8, 20, 8);
    ArrowHead(p, QPointF(20, 8), QPointF(1, 0), 3.5);
    Line(p, 20, 16, 4, 16);
    ArrowHead(p, QPointF(4, 16), QPointF(-1, 0), 3.5);
}

void Server(QPainter &p, const QColor &ink)
{
    for (const qreal top : {3.5, 13.0}) {
        p.drawRoundedRect(QRectF(3, top, 18, 7.5), 2, 2);
        // The brush has to be put back before the next pass, or the second housing would be filled
        // instead of outlined. The lamp and the line sit at top + 3.75, half of the 7.5 height.
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(7, top + 3.75), 1.3, 1.3);
        p.restore();
        Line(p, 11, top + 3.75, 17, top + 3.75);
    }
}

void Plug(QPainter &p, const QColor &ink)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(6.5, 7, 11, 8), 2.5, 2.5);
    FillPath(p, body, ink);
    Line(p, 9.5, 7, 9.5, 3);
    Line(p, 14.5, 7, 14.5, 3);
    Line(p, 12, 15, 12, 21);
}

void Folder(QPainter &p, const QColor &ink)
{
    QPainterPath path;
    path.moveTo(2.5, 19.5);
    path.lineTo(2.5, 5);
    path.lineTo(9, 5);
    path.lineTo(11, 7.5);
    path.lineTo(21.5, 7.5);
    path.lineTo(21.5, 19.5);
    path.closeSubpath();
    QColor tint = ink;
    // setAlpha replaces the alpha of ink rather than multiplying it. At 60 of 255 the body is a
    // faint wash, while the outline keeps the pen's full colour.
    tint.setAlpha(60);
    p.save();
    p.setBrush(tint);
    p.drawPath(path);
    p.restore();
    Line(p, 2.5, 10.5, 21.5, 10.5);
}

void File(QPainter &p)
{
    p.drawPolygon(QPolygonF({{5, 2.5}, {14, 2.5}, {19, 7.5}, {19, 21.5}, {5, 21.5}}));
    p.drawPolyline(QPolygonF({{14, 2.5}, {14, 7.5}, {19, 7.5}}));
    Line(p, 8.5, 12, 15.5, 12);
    Line(p, 8.5, 16, 15.5, 16);
}

void Record(QPainter &p, const QColor &ink)
{
    p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2, 2);
    p.fillRect(QRectF(2.5, 6.5, 6.5, 11), ink);
    Line(p, 12, 10, 18.5, 10);
    Line(p, 12, 14, 16.5, 14);
}

void Monitor(QPainter &p)
{
    p.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.5, 1.5);
    Line(p, 12, 16.5, 12, 20.5);
    Line(p, 7.5, 20.5, 16.5, 20.5);
}

void Link(QPainter &p)
{
    p.drawRoundedRect(QRectF(2, 8.5, 11.5, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(10.5, 8.5, 11.5, 7), 3.5, 3.5);
}

void Envelope(QPainter &p)
{
    p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 1.5, 1.5);
    p.drawPolyline(QPolygonF({{3, 6.5}, {12, 13}, {21, 6.5}}));
}

void Cross(QPainter &p)
{
    Line(p, 5.5, 5.5, 18.5, 18.5);
    Line(p, 18.5, 5.5, 5.5, 18.5);
}

void Sliders(QPainter &p, const QColor &ink)
{
    // One x position per row, read in step with the y values of the loop, so a further row needs a
    // further entry here.
    const qreal knobs[] = {15, 8, 13};
    int row = 0;
    for (const qreal y : {5.5, 12.0, 18.5}) {
        Line(p, 3, y, 21, y);
        p.save();
        p.setBrush(ink);
        p.drawEllipse(QPointF(knobs[row++], y), 2.3, 2.3);
        p.restore();
    }
}

void Refresh(QPainter &p, const QColor &ink)
{
    const QRectF ring(4, 4, 16, 16);
    QPainterPath arc;
    // Qt measures these angles anticlockwise from three o'clock, so the arc runs from 50 to 330
    // degrees and leaves 80 open. Without arcMoveTo the path would start at the origin and arcTo
    // would join it to the arc with a straight line.
    arc.arcMoveTo(ring, 50);
    arc.arcTo(ring, 50, 280);
    p.drawPath(arc);
    // The arrow runs clockwise into the gap at the top right.
    const qreal a = qDegreesToRadians(50.0);
    // The point on the ring at 50 degrees, about (17.1, 5.9); sine is subtracted because y grows
    // downwards. The vector along is the clockwise tangent there, about (0.77, 0.64), to the right
    // and down.
    const QPointF start(12 + 8 * qCos(a), 12 - 8 * qSin(a));
    const QPointF along(qSin(a), qCos(a));
    const QPointF normal(-along.y(), along.x());
    QPainterPath head;
    head.addPolygon(QPolygonF({start + along * 3.6, start + normal * 3.6, start - normal * 3.6}));
    head.closeSubpath();
    FillPath(p, head, ink);
}

void Slash(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    Line(p, 6, 6, 18, 18);
}

void Sparkle(QPainter &p, QPointF centre, qreal size, const QColor &ink)
{
    // Using the centre as control point pulls each side inwards. For size 3.4 the middle of the
    // upper right side lies only 0.85 units right of and above the centre, which gives four slim
    // points.
    QPainterPath star;
    star.moveTo(centre + QPointF(0, -size));
    star.quadTo(centre, centre + QPointF(size, 0));
    star.quadTo(centre, centre + QPointF(0, size));
    star.quadTo(centre, centre + QPointF(-size, 0));
    star.quadTo(centre, centre + QPointF(0, -size));
    FillPath(p, star, ink);
}

void Wand(QPainter &p, const QColor &ink)
{
    p.save();
    QPen pen = p.pen();
    // The width is derived from the current pen, so the stick keeps its proportion to the
    // requested weight: 2 becomes 3 units.
    pen.setWidthF(pen.widthF() * 1.5);
    p.setPen(pen);
    Line(p, 4, 20, 14, 10);
    pen.setColor(Palette::Amber);
    p.setPen(pen);
    Line(p, 14.5, 9.5, 17, 7);
    p.restore();
    Sparkle(p, QPointF(19.5, 4.5), 3.4, Palette::Amber);
    Sparkle(p, QPointF(20.5, 13), 2.2, Palette::Amber);
    Sparkle(p, QPointF(11, 3.5), 2.2, Palette::Amber);
    Q_UNUSED(ink);
}

void Gauge(QPainter &p, const QColor &ink)
{
    const QRectF ring(3, 5, 18, 18);
    QPainterPath arc;
    arc.arcMoveTo(ring, 200);
    // The negative sweep goes clockwise over the top, from 200 to -20 degrees, so both ends lie 20
    // degrees below the horizontal. The ring's centre is (12, 14), which is also where the needle
    // and its hub are placed.
    arc.arcTo(ring, 200, -220);
    p.drawPath(arc);
    Line(p, 12, 14, 16.5, 8.5);
    p.save();
    p.setBrush(ink);
    p.drawEllipse(QPointF(12, 14), 1.6, 1.6);
    p.restore();
}

void Shield(QPainter &p)
{
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(20, 5.5);
    path.lineTo(20, 11);
    path.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
    path.cubicTo(7.5, 19.5, 4, 16, 4, 11);
    path.lineTo(4, 5.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawPolyline(QPolygonF({{8.5, 12}, {11, 14.5}, {15.5, 9}}));
}

void Check(QPainter &p)
{
    p.drawPolyline(QPolygonF({{5, 12.5}, {10, 17}, {19, 7}}));
}

void Plus(QPainter &p)
{
    Line(p, 12, 5, 12, 19);
    Line(p, 5, 12, 19, 12);
}

void Pencil(QPainter &p)
{
    p.drawPolygon(QPolygonF({{4, 20}, {5, 15.5}, {15.5, 5}, {19, 8.5}, {8.5, 19}}));
    Line(p, 13, 7.5, 16.5, 11);
}

// A new TGlyph value needs a case here; without one it draws nothing. Leaving out a default lets
// compilers that check enum switches point to the gap.
void DrawInDesignBox(QPainter &p, TGlyph glyph, const QColor &ink)
{
    switch (glyph) {
    case TGlyph::Person:
        return Person(p, ink);
    case TGlyph::Globe:
        return Globe(p);
    case TGlyph::List:
        return List(p, ink);
    case TGlyph::Tree:
        return Tree(p, ink, 0);
    case TGlyph::TreeUp:
        return Tree(p, ink, 1);
    case TGlyph::TreeDown:
        return Tree(p, ink, 2);
    case TGlyph::Gear:
        return Gear(p, ink);
    case TGlyph::Key:
        return Key(p);
    case TGlyph::Card:
        return Card(p, ink);
    case TGlyph::Clock:
        return Clock(p);
    case TGlyph::Arrows:
        return Arrows(p);
    case TGlyph::Server:
        return Server(p, ink);
    case TGlyph::Plug:
        return Plug(p, ink);
    case TGlyph::Folder:
        return Folder(p, ink);
    case TGlyph::File:
        return File(p);
    case TGlyph::Record:
        return Record(p, ink);
    case TGlyph::Monitor:
        return Monitor(p);
    case TGlyph::Link:
        return Link(p);
    case TGlyph::Envelope:
        return Envelope(p);
    case TGlyph::Cross:
        return Cross(p);
    case TGlyph::Sliders:
        return Sliders(p, ink);
    case TGlyph::Refresh:
        return Refresh(p, ink);
    case TGlyph::Slash:
        return Slash(p);
    case TGlyph::Wand:
        return Wand(p, ink);
    case TGlyph::Gauge:
        return Gauge(p, ink);
    case TGlyph::Shield:
        return Shield(p);
    case TGlyph::Check:
        return Check(p);
    case TGlyph::Plus:
        return Plus(p);
    case TGlyph::Pencil:
        return Pencil(p);
    }
}

} // namespace

void DrawGlyph(QPainter &p, TGlyph glyph, const QRectF &box, const QColor &ink, qreal weight)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Translating before scaling keeps the box position in the caller's units. For a box of 18 by
    // 18 at (13, 6.5) the factor is 0.75, so the design centre (12, 12) lands on (22, 15.5) and a
    // weight of 2 becomes 1.5 units wide. A box that is not square stretches the glyph and its
    // strokes alike.
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    p.setPen(QPen(ink, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    DrawInDesignBox(p, glyph, ink);
    p.restore();
}
