/*
 * Paints the window background and the button pictures for one scale, in fixed layout coordinates.
 * PelloryBackground returns its image to the caller, while SavePelloryButtons writes the page
 * buttons, the dialog buttons and the link as PNG files. Each button starts as an opaque canvas in
 * the column colour, gets its face, glyph or caption for one TLook, and goes through CropToShape
 * once its painter has ended. File names are put together from a button name and LookName, then
 * passed through ScaledName, and failures are gathered into the returned flag.
 */
#include "assets/generator/Glyphs.h"
#include "assets/generator/PelloryPictures.h"
#include "assets/generator/PictureKit.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// The state a button is drawn in. Page buttons are saved in the first four states; dialog buttons
// use Idle, Over and Down, with Disabled for Apply alone.
enum class TLook
{
    Idle,
    Over,
    Down,
    Check,
    Disabled
};

QPainterPath Rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The gradient is fixed to y 0 through height in painter coordinates, not to the shape it fills.
// It therefore suits faces that start at the top of their canvas, as both users of it do.
QLinearGradient Vertical(const QColor &top, const QColor &bottom, qreal height)
{
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// A side-column button: flat on the column until the mouse comes, solid accent when checked.
QImage PageButton(const QString &caption, TGlyph glyph, TLook look, qreal scale)
{
    // The canvas is the only thing here that receives the scale. All positions below stay in the
    // 137 by 31 layout, so one set of numbers serves each size.
    QImage image = Canvas(137, 31, QImage::Format_RGB32, scale);
    image.fill(Palette::Column);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face(0.5, 0.5, 136, 30);
    QColor ink = Palette::Accent;
    QColor text = Palette::Text;
    switch (look) {
    case TLook::Over:
        p.fillPath(Rounded(face, 6), Palette::HoverTint);
        break;
    case TLook::Down:
        p.fillPath(Rounded(face, 6), Palette::PressTint);
        break;
    case TLook::Check:
        p.fillPath(Rounded(face, 6), Vertical(Palette::AccentLight, Palette::Accent, 31));
        ink = text = Qt::white;
        break;
    // Idle has no face of its own: the column colour from the fill above shows through behind an
    // accent glyph.
    default:
        break;
    }
    // Glyph and caption move down together by one unit while pressed, and the face stays put.
    // Unpressed, the glyph's y of 6.5 centres it, since (31 - 18) / 2 = 6.5.
    const qreal shift = look == TLook::Down ? 1 : 0;
    DrawGlyph(p, glyph, QRectF(13, 6.5 + shift, 18, 18), ink);
    p.setFont(UiFont(13, look == TLook::Check));
    p.setPen(text);
    p.drawText(QRectF(42, shift, 90, 31), Qt::AlignLeft | Qt::AlignVCenter, caption);
    // Painting has to be finished before the image is passed on for cropping.
    p.end();
    return CropToShape(image, Rounded(QRectF(0, 0, 137, 31), 6));
}

struct TDialogLook
{
    QColor Top, Bottom, Border, Text;
};

TDialogLook DialogLook(bool primary, TLook look)
{
    // Disabled is tested first so that it wins over primary. The two switches below then only tell
    // Over and Down from the resting look, which their defaults supply.
    if (look == TLook::Disabled)
        return {QColor(0xea, 0xee, 0xf3), QColor(0xe4, 0xe9, 0xef), QColor(0xd3, 0xdb, 0xe5),
                Palette::MutedText};
    if (primary) {
        switch (look) {
        case TLook::Over:
            return {QColor(0x4a, 0x90, 0xdc), Palette::AccentLight, Palette::Accent, Qt::white};
        case TLook::Down:
            // Equal top and bottom colours turn the gradient into a flat face, which reads as
            // pressed in.
            return {Palette::AccentDark, Palette::AccentDark, Palette::AccentDark, Qt::white};
        default:
            return {Palette::AccentLight, Palette::Accent, Palette::AccentDark, Qt::white};
        }
    }
    switch (look) {
    case TLook::Over:
        return {Qt::white, Palette::HoverTint, Palette::AccentLight, Palette::Text};
    case TLook::Down:
        return {Palette::PressTint, Palette::PressTint, Palette::Accent, Palette::Text};
    default:
        return {Qt::white, QColor(0xf4, 0xf7, 0xfb), QColor(0xb6, 0xc5, 0xd8), Palette::Text};
    }
}

QImage DialogButton(const QString &caption, bool primary, TLook look, qreal scale)
{
    QImage image = Canvas(92, 30, QImage::Format_RGB32, scale);
    image.fill(Palette::Column);
    const TDialogLook colours = DialogLook(primary, look);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colours.Border, 1));
    p.setBrush(Vertical(colours.Top, colours.Bottom, 30));
    // The half-unit inset places the one-unit border exactly on 0 to 1 and 91 to 92 instead of
    // straddling the canvas edge. Its outer corner radius is 5.5 + 0.5 = 6, the radius used for
    // the crop below; change them together.
    p.drawRoundedRect(QRectF(0.5, 0.5, 91, 29), 5.5, 5.5);
    p.setFont(UiFont(13, primary && look != TLook::Disabled));
    p.setPen(colours.Text);
    const qreal shift = look == TLook::Down ? 1 : 0;
    p.drawText(QRectF(0, shift, 92, 30), Qt::AlignCenter, caption);
    p.end();
    return CropToShape(image, Rounded(QRectF(0, 0, 92, 30), 6));
}

// The maker's home page as a link; the pill only shows under the mouse.
QImage CompanyLink(bool over, qreal scale)
{
    QImage image = Canvas(207, 20, QImage::Format_RGB32, scale);
    image.fill(Palette::Column);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (over)
        p.fillPath(Rounded(QRectF(0.5, 0.5, 206, 19), 9.5), Palette::HoverTint);
    const QColor ink = over ? Palette::AccentDark : Palette::Accent;
    // In a 14-unit box the weight of 2.2 gives strokes of about 1.3 units, where the default of 2
    // would give under 1.2.
    DrawGlyph(p, TGlyph::Globe, QRectF(6, 3, 14, 14), ink, 2.2);
    QFont font = UiFont(12);
    font.setUnderline(over);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(25, 0, 178, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("www.brevant.example"));
    p.end();
    // A radius of half the height makes the ends full semicircles, matching the hover pill, which
    // is 19 high with radius 9.5.
    return CropToShape(image, Rounded(QRectF(0, 0, 207, 20), 10));
}

// These words become part of the saved file names, as in PageDnsOver.png, so changing one renames
// the output.
const char *LookName(TLook look)
{
    switch (look) {
    case TLook::Idle:
        return "Idle";
    case TLook::Over:
        return "Over";
    case TLook::Down:
        return "Down";
    case TLook::Check:
        return "Check";
    case TLook::Disabled:
        return "Disabled";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

bool SavePageButtons(const QString &folder, qreal scale)
{
    const struct
    {
        // Name goes into the file name and Caption is what gets painted; they differ for Dns and
        // DNS.
        const char *Name;
        const char *Caption;
        TGlyph Glyph;
    } pages[] = {{"User", "User", TGlyph::Person},
                 {"Dns", "DNS", TGlyph::Globe},
                 {"RRs", "RRs", TGlyph::List},
                 {"Hierarchy", "Hierarchy", TGlyph::Tree},
                 {"Options", "Options", TGlyph::Gear}};
    bool ok = true;
    for (const auto &page : pages) {
        for (const TLook look : {TLook::Idle, TLook::Over, TLook::Down, TLook::Check}) {
            const QString name = QStringLiteral("Page%1%2.png").arg(page.Name, LookName(look));
            // The save stands to the left of &&, so it runs even after an earlier failure and one
            // bad file does not stop the rest. Five pages in four looks make 20 pictures per
            // scale.
            ok = SavePicture(PageButton(page.Caption, page.Glyph, look, scale),
                             folder + ScaledName(name, scale), "PNG") &&
                 ok;
        }
    }
    return ok;
}

bool SaveDialogButtons(const QString &folder, qreal scale)
{
    bool ok = true;
    for (const char *caption : {"OK", "Cancel", "Apply"}) {
        // The contents are compared because == on two char pointers would compare addresses.
        const bool primary = qstrcmp(caption, "OK") == 0;
        for (const TLook look : {TLook::Idle, TLook::Over, TLook::Down}) {
            const QString name = QStringLiteral("Btn%1%2.png").arg(caption, LookName(look));
            ok = SavePicture(DialogButton(caption, primary, look, scale),
                             folder + ScaledName(name, scale), "PNG") &&
                 ok;
        }
    }
    return SavePicture(DialogButton(QStringLiteral("Apply"), false, TLook::Disabled, scale),
                       folder + ScaledName(QStringLiteral("BtnApplyDisabled.png"), scale), "PNG") &&
           ok;
}

} // namespace

// Header band with the wordmark, the side column behind the page buttons, the calm page, and
// the bottom band behind OK, Cancel, Apply and the company link.
QImage PelloryBackground(qreal scale)
{
    const int width = 605;
    QImage image = Canvas(width, 441, QImage::Format_RGB32, scale);
    image.fill(Palette::Page);
    QPainter p(&image);
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, Palette::BandDark);
    band.setColorAt(1, Palette::BandLight);
    p.fillRect(QRect(0, 0, width, 64), band);
    p.fillRect(QRect(0, 64, 156, 321), Palette::Column);
    // The hairline covers the last unit of the column, x 155, so it must be painted after it.
    // Vertically the column ends at 64 + 321 = 385, where the lower hairline takes one row, and
    // the bottom band fills 386 to 441.
    p.fillRect(QRect(155, 64, 1, 321), Palette::Hairline);
    p.fillRect(QRect(0, 386, width, 55), Palette::Column);
    p.fillRect(QRect(0, 385, width, 1), Palette::Hairline);
    // A soft shadow under the header keeps the page from looking pasted on.
    QLinearGradient shade(0, 64, 0, 70);
    shade.setColorAt(0, QColor(0x16, 0x3a, 0x6b, 40));
    shade.setColorAt(1, QColor(0x16, 0x3a, 0x6b, 0));
    // Painted after the column and its hairline so that the shadow falls across them as well as
    // the page. It fades from alpha 40 to nothing over six rows.
    p.fillRect(QRect(0, 64, width, 6), shade);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xff, 0xff, 230));
    p.drawPath(QuillPath());
    p.setPen(QPen(Palette::BandDark, 1.5));
    p.drawLine(QPointF(18, 58), QPointF(50, 22));
    p.setFont(UiFont(30, true));
    p.setPen(Qt::white);
    p.drawText(QRect(74, 4, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillon"));
    p.setFont(UiFont(12));
    p.setPen(QColor(0xdc, 0xe8, 0xf7));
    p.drawText(QRect(76, 38, 300, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("User Profile"));
    // The background is opaque, so the fourth byte of each RGB32 pixel can go: RGB888 stores
    // three.
    return image.convertToFormat(QImage::Format_RGB888);
}

bool SavePelloryButtons(const QString &folder, qreal scale)
{
    // Both groups are saved in statements of their own, so a failed link picture cannot keep them
    // from being written; their results join the answer at the end.
    const bool pages = SavePageButtons(folder, scale);
    const bool dialog = SaveDialogButtons(folder, scale);
    return SavePicture(CompanyLink(false, scale),
                       folder + ScaledName(QStringLiteral("CompanyLinkIdle.png"), scale), "PNG") &&
           SavePicture(CompanyLink(true, scale),
                       folder + ScaledName(QStringLiteral("CompanyLinkOver.png"), scale), "PNG") &&
           pages && dialog;
}
