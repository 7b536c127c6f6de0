#include "TBaseFrame.h"

#include "Common.h"
#include "TMessageBox.h"
#include "TPageHost.h"
#include "TToolState.h"

#include <QPainter>

TBaseFrame::TBaseFrame(TPageHost &host, QWidget *parent) : QFrame(parent), FHost(host)
{
    setGeometry(PageLeft, PageTop, PageWidth, PageHeight);
    setFrameShape(QFrame::NoFrame);
}

TToolState &TBaseFrame::State() const
{
    return FHost.State();
}

const QPixmap *TBaseFrame::ParentBackground()
{
    if (!FParentBackground) {
        auto *provider = dynamic_cast<IBackgroundProvider *>(parentWidget());
        if (provider)
            FParentBackground = provider->GetBackground();
    }
    return FParentBackground;
}

const QPixmap *TBaseFrame::GetBackground() const
{
    const QPixmap &shared = FHost.SharedBackground();
    return shared.isNull() ? nullptr : &shared;
}

bool TBaseFrame::IsPageEnabled() const
{
    return isEnabled();
}

void TBaseFrame::SetPageEnabled(bool value)
{
    if (isEnabled() != value)
        setEnabled(value);
}

void TBaseFrame::Refresh()
{
    SetPageEnabled(State().HasUserInfo());
}

void TBaseFrame::ClosePage()
{
    hide();
}

int TBaseFrame::ShowResMessage(int textId, int icon, int buttons)
{
    return TMessageBox::Show(window(), QMessageBox::Icon(icon), TMessageBox::ApplicationTitle(),
                             LoadResText(quint16(textId)), QMessageBox::StandardButtons(buttons));
}

void TBaseFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const QPixmap *parentPicture = ParentBackground();
    if (parentPicture && FHost.SharedBackground().isNull())
        FHost.SetSharedBackground(parentPicture->copy(QRect(pos(), QSize(PageWidth, PageHeight))));
}

void TBaseFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (const QPixmap *picture = GetBackground()) {
        QPainter painter(this);
        painter.drawPixmap(QRect(0, 0, width(), height()), *picture,
                           QRect(0, 0, width(), height()));
    }
}

void TBaseFrame::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}

TBaseFrame2::TBaseFrame2(TPageHost &host, QWidget *parent) : TBaseFrame(host, parent) {}

const QPixmap *TBaseFrame2::GetBackground() const
{
    return FBackground.isNull() ? nullptr : &FBackground;
}

void TBaseFrame2::CopyBackground()
{
    const QPixmap *parentPicture = ParentBackground();
    if (!parentPicture)
        return;
    QPoint corner = pos();
    if (parentWidget())
        corner -= parentWidget()->contentsRect().topLeft();
    FBackground = parentPicture->copy(QRect(corner, size()));
    update();
}

void TBaseFrame2::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    CopyBackground();
}

void TBaseFrame2::moveEvent(QMoveEvent *event)
{
    QFrame::moveEvent(event);
    CopyBackground();
}

void TBaseFrame2::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!FBackground.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, FBackground);
    }
}
