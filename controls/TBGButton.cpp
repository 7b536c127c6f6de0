/*
 * Draws a push button without the style's own face. Each paint lays down the flat face, then the
 * inner line of a default button, then the icon and caption, so later steps stay on top of earlier
 * ones.
 */
#include "controls/TBGButton.h"

#include <QPainter>
#include <QStyle>

TBGButton::TBGButton(QWidget *parent) : TBGControl(parent, {})
{
    // Makes Qt repaint when the mouse enters or leaves; without it the hover tint would not follow
    // the mouse.
    setAttribute(Qt::WA_Hover);
}

void TBGButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TBGBackground::PaintFlatFace(painter, this, isDown() || isChecked());
    if (isDefault()) {
        // A second line inside the border marks the button that Enter presses.
        painter.setPen(QColor(0, 0, 0, 60));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    }
    PaintContents(painter);
}

void TBGButton::PaintContents(QPainter &painter) const
{
    const int spacing = 6;
    const QSize iconArea = icon().isNull() ? QSize() : iconSize();
    // The mnemonic marker is not drawn, so it must not count towards the width.
    const int textWidth = fontMetrics().horizontalAdvance(QString(text()).remove(u'&'));
    const int width = iconArea.width() + (iconArea.isEmpty() ? 0 : spacing) + textWidth;
    QRect area = rect().adjusted(4, 2, -4, -2);
    if (isDown())
        area.translate(1, 1);
    // Centres icon and caption as one block; one too wide starts at the left edge instead of
    // before it. In a button 100 wide the area is 92, so a 16-pixel icon, the gap and 40 pixels of
    // text (62) start at 4 + 15 = 19.
    int x = area.left() + qMax(0, (area.width() - width) / 2);
    if (!iconArea.isEmpty()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QRect iconRect(x, area.top() + (area.height() - iconArea.height()) / 2,
                             iconArea.width(), iconArea.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, mode);
        x += iconArea.width() + spacing;
    }
    const QRect textRect(x, area.top(), area.right() - x + 1, area.height());
    style()->drawItemText(&painter, textRect,
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text(), QPalette::ButtonText);
}
