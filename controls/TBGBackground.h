#pragma once

#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QRect>

#include <functional>
#include <initializer_list>

class QPainter;
class QStyle;
class QWidget;

// The part of a skinned control that makes it look drawn straight onto the window picture. It
// keeps Background, the copy of the nearest providing ancestor's picture under the control,
// paints it before the control's own painting, and hands the part under the contents on to the
// control's children.
//
// The copy is checked against its source whenever it is used, so a control follows its ancestors
// when they move or change their picture even if nobody told it; moves, resizes and
// BackgroundChanged also take a fresh copy at once and pass the news on to the children.
class TBGBackground : public QObject
{
    Q_OBJECT
public:
    // faceRoles: the palette roles the control fills its face with; they become transparent so
    // that the picture shows there.
    TBGBackground(QWidget *control, std::initializer_list<QPalette::ColorRole> faceRoles);
    // Only the picture: the control keeps its palette and style (a page, a picture button).
    explicit TBGBackground(QWidget *control);

    const QPixmap &Background() const { return FBackground; }
    // A fixed picture; it stays until the source under the control changes.
    void SetBackground(const QPixmap &picture);
    // What the control hands its children: Background less the border, 0,0 at the contents'
    // corner. Null while the control has no copy.
    const QPixmap *ContentsPicture();
    // Takes a fresh copy, tells the children and repaints.
    void Refresh();

    // Light Fusion palette with dark text; opaque, for the parts that open as windows of their
    // own (a combo box's list).
    static QPalette OpaquePalette();
    // Runs scroll so that the viewport shows no intermediate frame: nothing is drawn until the
    // contents have moved, then the viewport is drawn once.
    static void ScrollInOneFrame(QWidget *viewport, const std::function<void()> &scroll);
    // The flat face of buttons and combo boxes: a thin rounded border (the highlight colour
    // while focused) and a faint tint while the mouse is over it or it is pressed.
    static void PaintFlatFace(QPainter &painter, const QWidget *control, bool pressed);
    // A rectangle of device-independent pixels in the pixels of a picture of `ratio`.
    static QRect DevicePixels(const QRect &logical, qreal ratio);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TSourceKey
    {
        const void *Provider = nullptr;
        qint64 Picture = 0;
        QRect Area;
        bool operator==(const TSourceKey &) const = default;
    };

    bool Ensure();
    bool FindSource(const QPixmap *&picture, TSourceKey &key) const;
    void CopyFrom(const QPixmap &picture, const QRect &area);
    void NotifyChildren(QWidget *container);
    void Paint();
    void ApplyLook(std::initializer_list<QPalette::ColorRole> faceRoles);
    static QStyle *FusionStyle();

    QWidget *const FControl;
    QPixmap FBackground;
    TSourceKey FSource;
    QPixmap FInner;
    QRect FInnerArea;
    qint64 FInnerOf = 0;
};
