#include "controls/TBGBackground.h"

#include "controls/IBackgroundProvider.h"
#include "controls/TBGAccessible.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

TBGBackground::TBGBackground(QWidget *control, std::initializer_list<QPalette::ColorRole> faceRoles)
    : TBGBackground(control)
{
    ApplyLook(faceRoles);
}

TBGBackground::TBGBackground(QWidget *control) : QObject(control), FControl(control)
{
    TBGAccessible::Install();
    control->installEventFilter(this);
}

void TBGBackground::SetBackground(const QPixmap &picture)
{
    FBackground = picture;
    const QPixmap *source = nullptr;
    if (!FindSource(source, FSource))
        FSource = {};
    FControl->update();
}

const QPixmap *TBGBackground::ContentsPicture()
{
    Ensure();
    if (FBackground.isNull())
        return nullptr;
    const QRect contents = FControl->contentsRect();
    const qreal ratio = FBackground.devicePixelRatio();
    if (contents == QRect(QPoint(), FBackground.deviceIndependentSize().toSize()))
        return &FBackground;
    if (FInnerOf != FBackground.cacheKey() || FInnerArea != contents) {
        FInner = FBackground.copy(DevicePixels(contents, ratio));
        FInner.setDevicePixelRatio(ratio);
        FInnerArea = contents;
        FInnerOf = FBackground.cacheKey();
    }
    return &FInner;
}

void TBGBackground::Refresh()
{
    Ensure();
    NotifyChildren(FControl);
    FControl->update();
}

QPalette TBGBackground::OpaquePalette()
{
    // Every role set one by one, so a widget given this palette keeps it when its parent's
    // palette changes.
    const QPalette standard = FusionStyle()->standardPalette();
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            palette.setBrush(g, r, standard.brush(g, r));
        }
    }
    // The picture is light: text stays dark, and a selection stays visible when the control
    // does not have the focus.
    const QColor text(0x1e, 0x1e, 0x1e);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, text);
        palette.setColor(QPalette::Inactive, role, text);
    }
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    return palette;
}

void TBGBackground::ScrollInOneFrame(QWidget *viewport, const std::function<void()> &scroll)
{
    // With updates off the viewport does not blit its old pixels, which would carry the
    // picture along with the contents; switching them on again repaints it once.
    viewport->setUpdatesEnabled(false);
    scroll();
    viewport->setUpdatesEnabled(true);
}

void TBGBackground::PaintFlatFace(QPainter &painter, const QWidget *control, bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (pressed)
        painter.setBrush(QColor(0, 0, 0, 38));
    else if (control->isEnabled() && control->underMouse())
        painter.setBrush(QColor(255, 255, 255, 90));
    QColor border =
        control->hasFocus() ? control->palette().color(QPalette::Highlight) : QColor(0, 0, 0, 120);
    if (!control->isEnabled())
        border.setAlpha(60);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(QRectF(control->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.restore();
}

QRect TBGBackground::DevicePixels(const QRect &logical, qreal ratio)
{
    return QRect(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                 qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

bool TBGBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FControl)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        Paint();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        Refresh();
        break;
    case QEvent::FocusOut:
        FControl->update();
        break;
    case QEvent::Show:
        TBGAccessible::NameFromLabel(FControl);
        break;
    default:
        break;
    }
    return false;
}

// True when the copy was taken again.
bool TBGBackground::Ensure()
{
    const QPixmap *picture = nullptr;
    TSourceKey key;
    if (!FindSource(picture, key) || key == FSource)
        return false;
    CopyFrom(*picture, key.Area);
    FSource = key;
    return true;
}

// The nearest ancestor in the same window that provides a picture; plain containers in between
// are looked through.
bool TBGBackground::FindSource(const QPixmap *&picture, TSourceKey &key) const
{
    for (QWidget *ancestor = FControl->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        if (auto *provider = dynamic_cast<IBackgroundProvider *>(ancestor)) {
            picture = provider->GetBackground();
            if (!picture || picture->isNull())
                return false;
            const QPoint at =
                FControl->mapTo(ancestor, QPoint(0, 0)) - ancestor->contentsRect().topLeft();
            key = {provider, picture->cacheKey(), QRect(at, FControl->size())};
            return true;
        }
        if (ancestor->isWindow())
            break;
    }
    return false;
}

void TBGBackground::CopyFrom(const QPixmap &picture, const QRect &area)
{
    if (area.isEmpty()) {
        FBackground = QPixmap();
        return;
    }
    // Parts of the control outside the source's picture stay transparent. The copy keeps the
    // source's pixels one for one: a picture of ratio 2 gives a copy of ratio 2, whose
    // rectangle in device pixels is whole because the control's place is.
    const qreal ratio = picture.devicePixelRatio();
    const QRect device = DevicePixels(area, ratio);
    QPixmap copy(device.size());
    copy.setDevicePixelRatio(ratio);
    copy.fill(Qt::transparent);
    QPainter painter(&copy);
    painter.drawPixmap(QRectF(QPointF(0, 0), QSizeF(area.size())), picture, QRectF(device));
    painter.end();
    FBackground = copy;
}

void TBGBackground::NotifyChildren(QWidget *container)
{
    for (QObject *child : container->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        if (auto *listener = dynamic_cast<IBackgroundListener *>(widget))
            listener->BackgroundChanged();
        else if (!dynamic_cast<IBackgroundProvider *>(widget))
            NotifyChildren(widget);
    }
}

void TBGBackground::Paint()
{
    Ensure();
    if (FBackground.isNull())
        return;
    QPainter painter(FControl);
    // Between ratios (a picture of ratio 2 on a screen of 1.5) the copy is scaled like the
    // window's own picture under it, so their pixels agree.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, FBackground);
}

void TBGBackground::ApplyLook(std::initializer_list<QPalette::ColorRole> faceRoles)
{
    QStyle *fusion = FusionStyle();
    if (QApplication::style()->name().compare(fusion->name(), Qt::CaseInsensitive) != 0) {
        FControl->setStyle(fusion);
        for (QWidget *part : FControl->findChildren<QWidget *>())
            part->setStyle(fusion);
    }
    QPalette palette = OpaquePalette();
    for (auto role : faceRoles) {
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            palette.setBrush(QPalette::ColorGroup(group), role, Qt::transparent);
    }
    FControl->setPalette(palette);
    FControl->setAutoFillBackground(false);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(FControl))
        area->viewport()->setAutoFillBackground(false);
}

QStyle *TBGBackground::FusionStyle()
{
    static QPointer<QStyle> fusion;
    if (!fusion) {
        fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        fusion->setParent(qApp);
    }
    return fusion;
}
