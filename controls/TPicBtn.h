/*
 * Declares a picture button whose look follows from three things: the checked flag, the enabled
 * state and the last mouse or focus event, joined in FPicState. The setters store a property and
 * ask for a repaint where the look depends on it. Group has to be non-zero before Checked can be
 * set, and the button's own flag leads while Qt's checked state follows it.
 */
#pragma once

#include "controls/IBackgroundProvider.h"

#include <QAbstractButton>
#include <QPixmap>

class QImage;
class TBGBackground;

// A button drawn from pictures: one per state (idle, mouse over, pressed, checked, disabled),
// optionally blended over its parent's picture or cut to the shape of its own, with a sound for
// the mouse coming in and one for a click. Buttons of one parent that share a non-zero Group
// work like radio buttons.
class TPicBtn : public QAbstractButton, public IBackgroundProvider
{
    Q_OBJECT
    Q_PROPERTY(TPicStyle PicStyle READ PicStyle WRITE SetPicStyle)
    Q_PROPERTY(uint Group READ Group WRITE SetGroup)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(QString SoundEnter READ SoundEnter WRITE SetSoundEnter)
    Q_PROPERTY(QString SoundClick READ SoundClick WRITE SetSoundClick)
    Q_PROPERTY(QPixmap PicIdle READ PicIdle WRITE SetPicIdle)
    Q_PROPERTY(QPixmap PicUp READ PicUp WRITE SetPicUp)
    Q_PROPERTY(QPixmap PicDown READ PicDown WRITE SetPicDown)
    Q_PROPERTY(QPixmap PicCheck READ PicCheck WRITE SetPicCheck)
    Q_PROPERTY(QPixmap PicDsbld READ PicDsbld WRITE SetPicDsbld)

public:
    enum TPicStyle
    {
        psNormal,
        // Pixels in the colour of the picture's top-left pixel are left out when drawing; the
        // widget stays a rectangle.
        psTransparent,
        // Cuts the widget with a mask made from the picture's outline; if no outline is found, the
        // mask is reset.
        psFastCrop,
        // Cuts the widget with a mask worked out by RegionByPixels from the top-left pixel's
        // colour.
        psNiceCrop
    };
    Q_ENUM(TPicStyle)

    explicit TPicBtn(QWidget *parent = nullptr);

    TPicStyle PicStyle() const { return FPicStyle; }
    void SetPicStyle(TPicStyle style);
    uint Group() const { return FGroup; }
    // A change of group unchecks the button first; 0 takes it out of any group.
    void SetGroup(uint group);
    bool Checked() const { return FChecked; }
    // Ignored while Group is 0, so set Group first.
    void SetChecked(bool checked);
    bool AutoSize() const { return FAutoSize; }
    // Takes effect only with an idle picture; the size then follows the picture of the current
    // state.
    void SetAutoSize(bool autoSize);
    bool Stretch() const { return FStretch; }
    // Scales the picture to the button instead of drawing it in its own size from the top-left
    // corner.
    void SetStretch(bool stretch);
    QString SoundEnter() const { return FSoundEnter; }
    // An empty name means no sound.
    void SetSoundEnter(const QString &name) { FSoundEnter = name; }
    QString SoundClick() const { return FSoundClick; }
    void SetSoundClick(const QString &name) { FSoundClick = name; }

    QPixmap PicIdle() const { return FPicIdle; }
    void SetPicIdle(const QPixmap &picture) { SetPicture(FPicIdle, picture); }
    QPixmap PicUp() const { return FPicUp; }
    void SetPicUp(const QPixmap &picture) { SetPicture(FPicUp, picture); }
    QPixmap PicDown() const { return FPicDown; }
    void SetPicDown(const QPixmap &picture) { SetPicture(FPicDown, picture); }
    QPixmap PicCheck() const { return FPicCheck; }
    void SetPicCheck(const QPixmap &picture) { SetPicture(FPicCheck, picture); }
    QPixmap PicDsbld() const { return FPicDsbld; }
    void SetPicDsbld(const QPixmap &picture) { SetPicture(FPicDsbld, picture); }

    // The part of the parent's picture under the button; null until a parent provided one.
    const QPixmap *GetBackground() const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // Emitted on a real change only, whether it came from a click or from SetChecked.
    void OnChecked();
    void OnUnchecked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Replaces Qt's toggling, and prepares AfterClick for the click about to be emitted.
    void nextCheckState() override;

private:
    enum class TPicState
    {
        Idle,
        Up,
        Down,
        Check,
        Disabled
    };

    // The one place that changes FPicState; the state stored may differ from the one asked for.
    void SetPicState(TPicState state);
    void SetPicture(QPixmap &target, const QPixmap &picture);
    const QPixmap &CurrentPicture() const;
    void ApplyAutoSize();
    QImage WorkImage() const;
    void PaintCaption(QPainter &painter);
    void PaintTransparent(QPainter &painter, const QImage &work);
    void ApplyCrop(const QImage &work);
    void PaintFocusRing(QPainter &painter);
    void PlayButtonSound(const QString &name) const;
    void AfterClick();

    TPicStyle FPicStyle = psNormal;
    uint FGroup = 0;
    // The value that counts; Qt's own checked state is set from it.
    bool FChecked = false;
    bool FAutoSize = false;
    bool FStretch = false;
    QString FSoundEnter;
    QString FSoundClick;
    QPixmap FPicIdle, FPicUp, FPicDown, FPicCheck, FPicDsbld;
    // Paints the parent's picture under the button before the button's own painting.
    TBGBackground *const FSkin;
    TPicState FPicState = TPicState::Idle;
    // True from a left press until its release or until the button is disabled, even while the
    // mouse is outside.
    bool FPressed = false;
    // Starts true, as no enter event has arrived yet.
    bool FMouseOutside = true;
    // Decides, together with the focus itself, whether the focus ring is drawn.
    bool FFocusByKeyboard = false;
    // Kept so that the next click can remove a connection that has not run.
    QMetaObject::Connection FAfterClick;
};
