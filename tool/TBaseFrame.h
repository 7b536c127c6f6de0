#pragma once

#include "IBackgroundProvider.h"
#include "IPageWrapper.h"

#include <QFrame>

class TPageHost;
class TToolState;

// A page of the tool: placed at the corner of the page area, painted from the window picture
// that every page shares (all pages sit at the same corner).
class TBaseFrame : public QFrame, public IPageWrapper, public IBackgroundProvider
{
    Q_OBJECT
public:
    static constexpr int PageLeft = 160;
    static constexpr int PageTop = 64;
    static constexpr int PageWidth = 450;
    static constexpr int PageHeight = 330;

    TBaseFrame(TPageHost &host, QWidget *parent);

    const QPixmap *GetBackground() const override;
    bool IsPageEnabled() const override;
    void SetPageEnabled(bool value) override;
    void Refresh() override;
    void ClosePage() override;

    // A message box owned by the page's window with a text of the string table.
    int ShowResMessage(int textId, int icon, int buttons = 0x00000400 /* Ok */);

protected:
    TPageHost &Host() const { return FHost; }
    TToolState &State() const;
    const QPixmap *ParentBackground();

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TPageHost &FHost;
    const QPixmap *FParentBackground = nullptr;
};

// A page embedded in another page: it keeps its own copy of the picture under it.
class TBaseFrame2 : public TBaseFrame
{
    Q_OBJECT
public:
    TBaseFrame2(TPageHost &host, QWidget *parent);

    const QPixmap *GetBackground() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void CopyBackground();

    QPixmap FBackground;
};
