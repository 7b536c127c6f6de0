/*
 * Paints a form with the picture of its background source, and offers the same picture to the
 * children that ask for it.
 */
#include "controls/TBGForm.h"

#include "controls/TBGSource.h"

#include <QPainter>

TBGForm::TBGForm(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

const QPixmap *TBGForm::GetBackground() const
{
    // Direct children only, so a source inside a nested widget does not count for this form.
    const auto sources = findChildren<TBGSource *>(Qt::FindDirectChildrenOnly);
    if (sources.isEmpty())
        return nullptr;
    return &sources.last()->Bitmap();
}

void TBGForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QPixmap *background = GetBackground();
    if (!background || background->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, *background);
}
