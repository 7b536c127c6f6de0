#pragma once

#include "controls/IBackgroundProvider.h"
#include "tool/HandlerGuard.h"
#include "tool/IPageWrapper.h"

#include <QFrame>
#include <QPointer>
#include <functional>

class IPageNavigator;
class QAbstractButton;
class TBGBackground;
class TToolState;

// A page of the tool: placed at the corner of the page area and painted from the picture under
// it, which it hands on to its controls.
class TBaseFrame : public QFrame, public IPageWrapper, public IBackgroundProvider
{
    Q_OBJECT
public:
    static constexpr int PageLeft = 160;
    static constexpr int PageTop = 64;
    static constexpr int PageWidth = 450;
    static constexpr int PageHeight = 330;

    TBaseFrame(IPageNavigator &navigator, QWidget *parent);

    const QPixmap *GetBackground() const override;
    bool IsPageEnabled() const override;
    void SetPageEnabled(bool value) override;
    void Refresh() override;
    void ClosePage() override;

    // Moves the tab stops of part (part itself and its descendants), keeping their order, to
    // right after `after` in the window's tab order; returns the last one moved, else after.
    // Widgets made later join the end of the order, so lazily made parts are put in place.
    // after must take focus (Qt leaves the order alone otherwise).
    static QWidget *PlaceTabStops(QWidget *after, QWidget *part);

    // A message box owned by the page's window with a text of the string table.
    int ShowResMessage(int textId, int icon, int buttons = 0x00000400 /* Ok */);

protected:
    // Filling the page's controls from the data sets off their change handlers. While a
    // TFilling of the page lives, the handlers connected with OnEdit do not run, so filling is
    // never taken for an edit of the user's.
    class TFilling
    {
    public:
        explicit TFilling(TBaseFrame &page) : FPage(page), FOuter(page.FFilling)
        {
            FPage.FFilling = true;
        }
        ~TFilling() { FPage.FFilling = FOuter; }
        TFilling(const TFilling &) = delete;
        TFilling &operator=(const TFilling &) = delete;

    private:
        TBaseFrame &FPage;
        const bool FOuter;
    };

    // Connects an edit handler of the page, run guarded, and not while the page fills itself.
    template <class TSender, class TSignal>
    QMetaObject::Connection OnEdit(TSender *sender, TSignal signal, std::function<void()> handler)
    {
        return connect(sender, signal, this, [this, handler = std::move(handler)] {
            if (!FFilling)
                RunGuarded(handler);
        });
    }

    bool event(QEvent *event) override;

    IPageNavigator &Navigator() const { return FNavigator; }
    TToolState &State() const;

    // Makes the page answer keys as a dialog does: Enter presses a focused push button, else
    // defaultButton; Escape presses cancelButton. Only keys the focused control leaves alone
    // reach the page, so an edit, a list or a link keeps its own Enter.
    void SetDialogButtons(QAbstractButton *defaultButton, QAbstractButton *cancelButton);
    void keyPressEvent(QKeyEvent *event) override;

private:
    IPageNavigator &FNavigator;
    QPointer<QAbstractButton> FDefaultButton;
    QPointer<QAbstractButton> FCancelButton;
    TBGBackground *const FSkin;
    bool FFilling = false;
};

// A page embedded in another page, which provides the picture under it.
class TBaseFrame2 : public TBaseFrame
{
    Q_OBJECT
public:
    using TBaseFrame::TBaseFrame;
};
