/*
 * Turns mouse, focus, key and enabled-state events into one picture state and paints the picture
 * that belongs to it. The handlers call SetPicState, which may replace the wanted state with the
 * checked or disabled one; paintEvent then fits the size, builds a work image and draws it plain,
 * colour-keyed or cropped by a mask. A click runs nextCheckState, then the receivers of clicked(),
 * and last AfterClick, which checks a grouped button and through SetChecked unchecks its siblings.
 */
#include "controls/TPicBtn.h"

#include "common/Common.h"
#include "common/Media.h"
#include "controls/TBGBackground.h"
#include "controls/WindowRegion.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TPicBtn::TPicBtn(QWidget *parent) : QAbstractButton(parent), FSkin(new TBGBackground(this))
{
    resize(75, 25);
    setFocusPolicy(Qt::StrongFocus);
}

void TPicBtn::SetPicStyle(TPicStyle style)
{
    if (style == FPicStyle)
        return;
    FPicStyle = style;
    // A shape cut for a crop style must not outlast that style; painting in a crop style cuts it
    // again.
    ResetWindowRegion(this);
    update();
}

void TPicBtn::SetGroup(uint group)
{
    if (group == FGroup)
        return;
    // Must come before FGroup changes: SetChecked does nothing in group 0, so a checked button
    // leaving its group would stay checked.
    SetChecked(false);
    FGroup = group;
    // Assistive technology sees a grouped button as one that can be checked.
    setCheckable(group != 0);
}

// Does nothing outside a group. Checking a button calls this method on each sibling of the same
// group, which takes the unchecking branch, so the recursion ends there.
void TPicBtn::SetChecked(bool checked)
{
    if (checked == FChecked || FGroup == 0)
        return;
    // Set before SetPicState is called, as that method reads it to choose between the idle and the
    // checked picture.
    FChecked = checked;
    setChecked(checked);
    if (checked) {
        const auto siblings =
            parent() ? parent()->findChildren<TPicBtn *>(QString(), Qt::FindDirectChildrenOnly)
                     : QList<TPicBtn *>();
        for (TPicBtn *sibling : siblings) {
            if (sibling != this && sibling->FGroup == FGroup)
                sibling->SetChecked(false);
        }
        SetPicState(TPicState::Check);
        // Emitted after the siblings are unchecked, so a receiver finds this one as the group's
        // only checked button.
        Q_EMIT OnChecked();
    } else {
        SetPicState(TPicState::Idle);
        Q_EMIT OnUnchecked();
    }
}

void TPicBtn::SetAutoSize(bool autoSize)
{
    // Switching it off leaves the button at its present size.
    FAutoSize = autoSize;
    if (autoSize) {
        ApplyAutoSize();
        update();
    }
}

void TPicBtn::SetStretch(bool stretch)
{
    if (stretch == FStretch)
        return;
    FStretch = stretch;
    update();
}

void TPicBtn::SetPicture(QPixmap &target, const QPixmap &picture)
{
    target = picture;
    ApplyAutoSize();
    update();
}

const QPixmap *TPicBtn::GetBackground() const
{
    return FSkin->ContentsPicture();
}

QSize TPicBtn::sizeHint() const
{
    // A 150 by 50 picture of ratio 2 gives a hint of 75 by 25.
    return FPicIdle.isNull() ? QSize(75, 25) : FPicIdle.deviceIndependentSize().toSize();
}

void TPicBtn::SetPicState(TPicState state)
{
    if (state == FPicState)
        return;
    // A checked button shows its checked picture until it is pressed.
    if (FChecked && (state == TPicState::Idle || state == TPicState::Up))
        state = TPicState::Check;
    // Tested last, so that disabled wins over checked and over pressed.
    if (!isEnabled())
        state = TPicState::Disabled;
    FPicState = state;
    ApplyAutoSize();
    update();
}

// A state without a picture of its own falls back to the idle one; the checked state tries the
// pressed picture first.
const QPixmap &TPicBtn::CurrentPicture() const
{
    switch (FPicState) {
    case TPicState::Up:
        return FPicUp.isNull() ? FPicIdle : FPicUp;
    case TPicState::Down:
        return FPicDown.isNull() ? FPicIdle : FPicDown;
    case TPicState::Check:
        if (!FPicCheck.isNull())
            return FPicCheck;
        return FPicDown.isNull() ? FPicIdle : FPicDown;
    case TPicState::Disabled:
        return FPicDsbld.isNull() ? FPicIdle : FPicDsbld;
    case TPicState::Idle:
        break;
    }
    return FPicIdle;
}

void TPicBtn::ApplyAutoSize()
{
    if (!FAutoSize || FPicIdle.isNull())
        return;
    const QSize pictureSize = CurrentPicture().deviceIndependentSize().toSize();
    // paintEvent calls this as well, so an unchanged size must not cause another resize.
    if (!pictureSize.isEmpty() && pictureSize != size())
        resize(pictureSize);
}

QImage TPicBtn::WorkImage() const
{
    const QPixmap &picture = CurrentPicture();
    const qreal ratio = picture.devicePixelRatio();
    if (!FStretch) {
        // The colour-key loop reads pixels as 32-bit QRgb values, which this format guarantees.
        QImage work = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        work.setDevicePixelRatio(ratio);
        return work;
    }
    // Made in the picture's own resolution: a 100 by 40 button with a picture of ratio 2 gets a
    // 200 by 80 image, and the painter still works in widget coordinates.
    QImage work(size() * ratio, QImage::Format_ARGB32);
    work.setDevicePixelRatio(ratio);
    work.fill(Qt::transparent);
    QPainter painter(&work);
    painter.drawPixmap(rect(), picture);
    return work;
}

void TPicBtn::paintEvent(QPaintEvent *)
{
    ApplyAutoSize();
    QPainter painter(this);
    // The idle picture decides: without it the caption is drawn, even if other states have
    // pictures.
    if (FPicIdle.isNull()) {
        PaintCaption(painter);
    } else {
        const QImage work = WorkImage();
        // A twice-size picture drawn on a screen of ratio 1.5 is scaled down smoothly.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        switch (FPicStyle) {
        case psTransparent:
            PaintTransparent(painter, work);
            break;
        case psFastCrop:
        case psNiceCrop:
            // Done while painting because each state's picture may have a different outline.
            ApplyCrop(work);
            // The shape is cut in whole widget pixels; a finer picture's crop-coloured pixels
            // inside that shape let the picture under the button show.
            if (work.devicePixelRatio() != 1.0)
                PaintTransparent(painter, work);
            else
                painter.drawImage(0, 0, work);
            break;
        case psNormal:
            painter.drawImage(0, 0, work);
            break;
        }
    }
    // Comes last, so that no picture covers the ring.
    PaintFocusRing(painter);
}

void TPicBtn::PaintCaption(QPainter &painter)
{
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect().adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text());
}

// The work picture's pixels of its top-left colour let the parent's picture, painted already,
// show through.
void TPicBtn::PaintTransparent(QPainter &painter, const QImage &work)
{
    QImage keyed = work;
    if (!keyed.isNull()) {
        // Alpha is forced to full on both sides, so colour alone decides: 0x80ff00ff matches
        // 0xffff00ff.
        const QRgb key = keyed.pixel(0, 0) | 0xff000000u;
        for (int y = 0; y < keyed.height(); ++y) {
            // scanLine detaches the copy, so the caller's image keeps its pixels.
            auto *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x) {
                if ((line[x] | 0xff000000u) == key)
                    line[x] = 0;
            }
        }
    }
    painter.drawImage(0, 0, keyed);
}

void TPicBtn::ApplyCrop(const QImage &work)
{
    if (work.isNull()) {
        ResetWindowRegion(this);
        return;
    }
    const QRgb key = work.pixel(0, 0);
    const qreal ratio = work.devicePixelRatio();
    // The regions are found in picture pixels and converted with the ratio, since setMask expects
    // widget pixels.
    if (FPicStyle == psNiceCrop) {
        setMask(RegionInWidgetPixels(RegionByPixels(work, key), ratio));
        return;
    }
    const std::optional<QRegion> outline = RegionByOutline(work, key);
    if (outline)
        setMask(RegionInWidgetPixels(*outline, ratio));
    else
        ResetWindowRegion(this);
}

// Two tones, so the ring shows on dark and on light pictures alike.
void TPicBtn::PaintFocusRing(QPainter &painter)
{
    if (!hasFocus() || !FFocusByKeyboard)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.75, 1.75, -1.75, -1.75), 4, 4);
    painter.setPen(QPen(QColor(255, 255, 255, 210), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
}

void TPicBtn::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // Noted for a disabled button too, so the flag is right once it is enabled again.
    FMouseOutside = false;
    if (!isEnabled())
        return;
    PlayButtonSound(FSoundEnter);
    // Coming back with the left button still held shows the pressed picture again.
    SetPicState(FPressed ? TPicState::Down : TPicState::Up);
}

void TPicBtn::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    // FPressed stays set, since the mouse button may still be down.
    FMouseOutside = true;
    SetPicState(TPicState::Idle);
}

void TPicBtn::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = true;
    SetPicState(TPicState::Down);
}

void TPicBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Settled before the base call, which may emit clicked(), so receivers find the button
        // already released.
        FPressed = false;
        SetPicState(FMouseOutside ? TPicState::Idle : TPicState::Up);
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void TPicBtn::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeats are not turned into clicks here, so holding Return clicks once.
    if (enter && !event->isAutoRepeat() && event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TPicBtn::focusInEvent(QFocusEvent *event)
{
    // Each reason but the mouse counts as keyboard, including focus set by the program or regained
    // with the window.
    FFocusByKeyboard = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void TPicBtn::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    SetPicState(TPicState::Idle);
    update();
}

void TPicBtn::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // A disabled button never sees the release of a press that was under way.
    if (!isEnabled())
        FPressed = false;
    // A checked button comes back with its checked picture, because SetPicState turns Idle into
    // Check.
    SetPicState(isEnabled() ? TPicState::Idle : TPicState::Disabled);
}

void TPicBtn::PlayButtonSound(const QString &name) const
{
    if (name.isEmpty())
        return;
    // A relative name is looked up under GetAppPath(), an absolute one is used as it stands.
    PlaySoundFile(QDir::isRelativePath(name) ? QDir(GetAppPath()).filePath(name) : name);
}

// Runs just before QAbstractButton emits clicked(), for every kind of click (mouse, keys,
// click(), assistive technology). The checkable state only mirrors Checked, so Qt must not
// toggle it here.
void TPicBtn::nextCheckState()
{
    PlayButtonSound(FSoundClick);
    // Connected anew at each click so that it runs after every other receiver of clicked().
    disconnect(FAfterClick);
    // Ends itself after one run. The disconnect above removes one left waiting when clicked() was
    // not delivered, so AfterClick cannot pile up.
    FAfterClick = connect(this, &QAbstractButton::clicked, this, &TPicBtn::AfterClick,
                          Qt::SingleShotConnection);
}

// Receivers of clicked() still see the old Checked value. Clicking a button that is already
// checked leaves it checked.
void TPicBtn::AfterClick()
{
    if (FGroup != 0)
        SetChecked(true);
}
