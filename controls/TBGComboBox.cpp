#include "controls/TBGComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TBGComboBox::TBGComboBox(QWidget *parent) : TBGControl(parent, {QPalette::Base})
{
    setAttribute(Qt::WA_Hover);
}

void TBGComboBox::showPopup()
{
    // The list opens as a window of its own, with nothing under it to show through; the combo
    // box hands it its own transparent palette whenever that changes.
    const QPalette opaque = TBGBackground::OpaquePalette();
    view()->window()->setPalette(opaque);
    view()->setPalette(opaque);
    QComboBox::showPopup();
}

// The style would fill the face with a gradient of the button colour.
void TBGComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    TBGBackground::PaintFlatFace(painter, this, view()->isVisible());
    QStyleOption arrow(option);
    arrow.rect =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    if (!isEditable())
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
