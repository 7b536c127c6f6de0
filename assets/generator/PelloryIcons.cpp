/*
 * Composes the window's icons from shared glyphs, gradients and corner badges on transparent
 * canvases, and saves them as PNG files for one scale. SavePelloryIcons runs two table-driven
 * steps: one describes group tiles as data and renders each just before saving it, the other
 * builds its finished images first and then writes them. Within an icon the order of drawing is
 * the stacking order, so badges come last. DrawGlyph restores the painter it is given, and the
 * badge functions do the same, which lets them be called one after another.
 */
#include "assets/generator/Glyphs.h"
#include "assets/generator/PelloryPictures.h"
#include "assets/generator/PictureKit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <optional>

namespace {

QImage Transparent(int size, qreal scale)
{
    QImage image = Canvas(size, size, QImage::Format_ARGB32, scale);
    image.fill(Qt::transparent);
    return image;
}

// A round badge in the lower right corner of an icon: a white ring around a glyph.
void Badge(QPainter &p, QPointF centre, qreal radius, const QColor &fill, TGlyph glyph,
           const QColor &ink)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The ring is centred on the disc's edge, so half its width lies outside the radius. With
    // radius 6.5 it is 1.82 wide and reaches 7.41 from the centre; around 24.5 that ends at 31.91,
    // just within the 32-unit tile. A larger radius or a centre further out would be cut off.
    p.setPen(QPen(Qt::white, radius * 0.28));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
    p.restore();
    // The glyph's box is slightly larger than the square that fits in the disc, about 1.41 times
    // the radius. That works because the badge glyphs keep a margin inside their design box. For
    // radius 6.5 the box is about 9.4 units, and the heavy weight of 3.4 then gives strokes of
    // about 1.3.
    const qreal inner = radius * 1.45;
    DrawGlyph(p, glyph, QRectF(centre.x() - inner / 2, centre.y() - inner / 2, inner, inner), ink,
              3.4);
}

// Describes one group tile. The table in SaveGroupIcons fills the members by position, so their
// order matters here. BadgeFill is read only when BadgeGlyph holds a value.
struct TGroupIcon
{
    const char *Name;
    TGlyph Glyph;
    QColor Top, Bottom;
    std::optional<TGlyph> BadgeGlyph;
    QColor BadgeFill;
};

// Group box icons: a rounded tile in the accent colour with a white glyph.
QImage GroupIcon(const TGroupIcon &icon, qreal scale)
{
    QImage image = Transparent(32, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs over the tile's own extent, y 1 to 31, so both end colours are reached at
    // its edges.
    QLinearGradient tile(0, 1, 0, 31);
    tile.setColorAt(0, icon.Top);
    tile.setColorAt(1, icon.Bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    // 6 centres the 20-unit glyph in 32. With a badge it moves 1.5 units up and left, to leave
    // more of it visible beside the lower right corner.
    const qreal offset = icon.BadgeGlyph ? 4.5 : 6;
    DrawGlyph(p, icon.Glyph, QRectF(offset, offset, 20, 20), Qt::white, 2.3);
    if (icon.BadgeGlyph)
        Badge(p, QPointF(24.5, 24.5), 6.5, icon.BadgeFill, *icon.BadgeGlyph, Qt::white);
    return image;
}

// At 16 pixels the plus is drawn on whole pixels, or it blurs into the disc.
void PlusBadge(QPainter &p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Palette::Green);
    p.drawEllipse(QPointF(11.5, 11.5), 4.3, 4.3);
    p.restore();
    // The bars are one unit thick and cross in the unit square at (11, 11), whose middle (11.5,
    // 11.5) is the centre of the disc. Moving the disc by a fraction would leave the plus off
    // centre.
    p.fillRect(QRect(11, 9, 1, 5), Qt::white);
    p.fillRect(QRect(9, 11, 5, 1), Qt::white);
}

// Draws a 16-unit icon, with the plus badge laid over the glyph when asked for. The glyph is
// scaled by 16 / 24, so the default weight of 2.3 ends up about 1.5 units wide; icons that need a
// bolder line pass a higher weight.
QImage SmallIcon(qreal scale, TGlyph glyph, const QColor &ink, qreal weight = 2.3,
                 bool plus = false)
{
    QImage image = Transparent(16, scale);
    QPainter p(&image);
    DrawGlyph(p, glyph, QRectF(0, 0, 16, 16), ink, weight);
    if (plus)
        PlusBadge(p);
    return image;
}

QImage StateDot(const QColor &colour, qreal scale)
{
    QImage image = Transparent(16, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight sits up and to the left of the dot's centre (8, 8), as if lit from there. The
    // far edge of the dot is 8 units from the highlight but the gradient ends at 7, so the last
    // stretch is the plain colour.
    QRadialGradient shine(QPointF(6.5, 6), 7);
    shine.setColorAt(0, colour.lighter(135));
    shine.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(shine);
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    return image;
}

QImage Wizard(qreal scale)
{
    QImage image = Transparent(24, scale);
    QPainter p(&image);
    // The box has the size of the design box, so glyph coordinates and weight apply here without
    // scaling.
    DrawGlyph(p, TGlyph::Wand, QRectF(0, 0, 24, 24), Palette::Text, 2.0);
    return image;
}

// A new account: the person on an accent disc with a green tick.
QImage UserCreated(qreal scale)
{
    QImage image = Transparent(48, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient disc(0, 2, 0, 44);
    disc.setColorAt(0, Palette::AccentLight);
    disc.setColorAt(1, Palette::Accent);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    // The disc covers 2 to 42 in both directions, off centre in the 48-unit canvas, which leaves
    // the lower right corner for the badge. The badge's ring reaches about 47.8, so there is
    // little room to enlarge it.
    p.drawEllipse(QPointF(22, 22), 20, 20);
    DrawGlyph(p, TGlyph::Person, QRectF(9, 8, 26, 26), Qt::white);
    Badge(p, QPointF(37, 37), 9.5, Palette::Green, TGlyph::Check, Qt::white);
    return image;
}

bool SaveGroupIcons(const QString &folder, qreal scale)
{
    const QColor a = Palette::AccentLight, b = Palette::Accent;
    const QColor green = Palette::Green;
    // Empty braces in the fifth place leave the badge glyph unset, so GroupIcon draws no badge and
    // uses the centred position. The first entry of each row becomes the file name after Group, as
    // in GroupServer.png.
    const TGroupIcon icons[] = {
        {"CurrentUser", TGlyph::Person, a, b, {}, {}},
        {"ChangeUser", TGlyph::Person, a, b, TGlyph::Arrows, Palette::AccentDark},
        {"Server", TGlyph::Server, a, b, {}, {}},
        {"Speed", TGlyph::Gauge, a, b, {}, {}},
        {"Service", TGlyph::Gear, a, b, {}, {}},
        {"Domain", TGlyph::Globe, a, b, {}, {}},
        {"Online", TGlyph::Globe, QColor(0x3f, 0xb5, 0x6e), QColor(0x23, 0x85, 0x4b), TGlyph::Check,
         QColor(0x1a, 0x6e, 0x3d)},
        {"Offline", TGlyph::Globe, QColor(0x9a, 0xa6, 0xb5), QColor(0x6e, 0x7b, 0x8c),
         TGlyph::Cross, Palette::Red},
        {"Records", TGlyph::List, a, b, {}, {}},
        {"Parents", TGlyph::TreeUp, a, b, {}, {}},
        {"Children", TGlyph::TreeDown, a, b, {}, {}},
        {"Policy", TGlyph::Shield, a, b, {}, {}},
        {"NewUser", TGlyph::Person, a, b, TGlyph::Plus, green},
        {"ModifyUser", TGlyph::Person, a, b, TGlyph::Pencil, Palette::Amber},
    };
    bool ok = true;
    for (const TGroupIcon &icon : icons)
        ok = SavePicture(GroupIcon(icon, scale),
                         folder + ScaledName(QStringLiteral("Group%1.png").arg(icon.Name), scale),
                         "PNG") &&
             ok;
    return ok;
}

bool SaveSmallIcons(const QString &folder, qreal scale)
{
    const QColor ink = Palette::Accent;
    // The images are rendered while this table is being built, so the whole set for one scale is
    // in memory before the first is saved. Sizes differ: most are 16 units, Wizard24 is 24 and
    // UserCreated48 is 48.
    const struct
    {
        const char *Name;
        QImage Image;
    } icons[] = {
        {"IconKey", SmallIcon(scale, TGlyph::Key, ink)},
        {"IconRegister", SmallIcon(scale, TGlyph::Card, ink)},
        {"IconTTL", SmallIcon(scale, TGlyph::Clock, ink)},
        {"IconProtocol", SmallIcon(scale, TGlyph::Arrows, ink)},
        {"IconServer", SmallIcon(scale, TGlyph::Server, ink)},
        {"IconPort", SmallIcon(scale, TGlyph::Plug, ink)},
        {"IconDirectory", SmallIcon(scale, TGlyph::Folder, ink)},
        {"IconFile", SmallIcon(scale, TGlyph::File, ink)},
        {"IconRecord", SmallIcon(scale, TGlyph::Record, ink)},
        {"StateActive", StateDot(Palette::Green, scale)},
        {"StatePending", StateDot(Palette::Amber, scale)},
        {"StateExpired", StateDot(QColor(0xc2, 0x55, 0x55), scale)},
        {"ToolNewHost", SmallIcon(scale, TGlyph::Monitor, ink, 2.3, true)},
        {"ToolNewAlias", SmallIcon(scale, TGlyph::Link, ink, 2.3, true)},
        {"ToolNewMX", SmallIcon(scale, TGlyph::Envelope, ink, 2.3, true)},
        {"ToolDelete", SmallIcon(scale, TGlyph::Cross, Palette::Red, 3.2)},
        {"ToolProperty", SmallIcon(scale, TGlyph::Sliders, ink)},
        {"ToolRefresh", SmallIcon(scale, TGlyph::Refresh, ink, 2.6)},
        {"ToolCancel", SmallIcon(scale, TGlyph::Slash, Palette::Red, 2.6)},
        {"Wizard24", Wizard(scale)},
        {"UserCreated48", UserCreated(scale)},
    };
    bool ok = true;
    for (const auto &icon : icons)
        ok = SavePicture(icon.Image,
                         folder + ScaledName(QStringLiteral("%1.png").arg(icon.Name), scale),
                         "PNG") &&
             ok;
    return ok;
}

} // namespace

bool SavePelloryIcons(const QString &folder, qreal scale)
{
    // The first result is kept in a variable and tested last, so the small icons are saved even
    // when a group icon failed.
    const bool groups = SaveGroupIcons(folder, scale);
    return SaveSmallIcons(folder, scale) && groups;
}
