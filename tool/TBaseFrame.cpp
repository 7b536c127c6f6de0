#include "tool/TBaseFrame.h"

#include "common/Common.h"
#include "controls/ScaledPicture.h"
#include "controls/TBGBackground.h"
#include "controls/TMessageBox.h"
#include "tool/IPageNavigator.h"
#include "tool/TToolState.h"

#include <QEvent>

TBaseFrame::TBaseFrame(IPageNavigator &navigator, QWidget *parent)
    : QFrame(parent), FNavigator(navigator), FSkin(new TBGBackground(this))
{
    setGeometry(PageLeft, PageTop, PageWidth, PageHeight);
    setFrameShape(QFrame::NoFrame);
}

bool TBaseFrame::event(QEvent *event)
{
    // Polished once before it is first shown, when the page's form has set its pictures.
    if (event->type() == QEvent::Polish)
        UseScaledLabelPictures(this, QStringLiteral(":/pellory"));
    return QFrame::event(event);
}

TToolState &TBaseFrame::State() const
{
    return FNavigator.State();
}

const QPixmap *TBaseFrame::GetBackground() const
{
    return FSkin->ContentsPicture();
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
