#pragma once

#include "tool/IPageNavigator.h"
#include "tool/IPageWrapper.h"

#include <QList>
#include <QPointer>
#include <map>

class TBaseFrame;

// The pages of one main window: one instance per page, created on its first opening, and the
// page now shown. How each page opens is one row of a table kept beside the host.
class TPageHost : public IPageNavigator
{
public:
    TPageHost(TToolState &state, QWidget &window);

    TToolState &State() const override { return FState; }
    // When the page fails to fill itself it is hidden again and the current page stays what it
    // was, shown; the failure goes on to the caller.
    IPageWrapper *Open(PageId id, int index = -1) override;
    IPageWrapper *Embed(PageId id, QWidget *owner, const QRect &frame) override;

    // The window's controls that come after every page in the tab order, in their order.
    void SetTabFooter(const QList<QWidget *> &footer) { FTabFooter = footer; }

    IPageWrapper *CurrentPage() const { return FCurrentPage; }
    void CloseCurrentPage();
    // Forgets the current page without closing it, for the window's end.
    void ForgetCurrentPage() { FCurrentPage = nullptr; }

    // The page of id, or null while it was never opened.
    TBaseFrame *Page(PageId id) const;
    template <class TPage> TPage *Instance(PageId id) const
    {
        return dynamic_cast<TPage *>(Page(id));
    }

private:
    struct TRoute;
    static const TRoute &RouteOf(PageId id);
    // Creates the page on its first opening (in parent, else in the window), then shows and
    // refreshes it.
    TBaseFrame *Show(const TRoute &route, int index, QWidget *parent);
    // Pages made since join the end of the tab order: the footer goes back behind them.
    void KeepTabFooterLast();

    TToolState &FState;
    QWidget &FWindow;
    IPageWrapper *FCurrentPage = nullptr;
    QList<QWidget *> FTabFooter;
    // By the route's slot: the two redirect wizards share one page.
    std::map<PageId, QPointer<TBaseFrame>> FPages;
};
