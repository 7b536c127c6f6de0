#include "controls/TBGGroupBox.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

TBGGroupBox::TBGGroupBox(QWidget *parent) : TBGControl(parent, {}) {}

// The style would tint the inside of the frame.
void TBGGroupBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // The title sits in a gap of the frame's top line, a little in from the corner.
    const auto part = [&](QStyle::SubControl control) {
        return style()
            ->subControlRect(QStyle::CC_GroupBox, &option, control, this)
            .translated(8, 0);
    };
    // A box without a title keeps its top line whole.
    const QRect label = title().isEmpty() ? QRect() : part(QStyle::SC_GroupBoxLabel);
    QRect heading = label;
    if (isCheckable())
        heading |= part(QStyle::SC_GroupBoxCheckBox);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!heading.isEmpty())
        painter.setClipRegion(QRegion(rect()).subtracted(heading.adjusted(-3, 0, 3, 0)));
    painter.setPen(QColor(0, 0, 0, isEnabled() ? 90 : 45));
    const int top = heading.isEmpty() ? 0 : heading.center().y();
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, top + 0.5, -0.5, -0.5), 3, 3);
    painter.restore();
    if (isCheckable()) {
        QStyleOptionButton box;
        box.QStyleOption::operator=(option);
        box.rect = part(QStyle::SC_GroupBoxCheckBox);
        box.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    }
    painter.drawItemText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                         isEnabled(), title(), QPalette::WindowText);
}
