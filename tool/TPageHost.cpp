#include "tool/TPageHost.h"

#include "tool/TBaseFrame.h"
#include "tool/TPageChild.h"
#include "tool/TPageCname.h"
#include "tool/TPageDnsPro.h"
#include "tool/TPageDomainSettings.h"
#include "tool/TPageHierarchyPro.h"
#include "tool/TPageMX.h"
#include "tool/TPageNewUser.h"
#include "tool/TPageOptions.h"
#include "tool/TPageParent.h"
#include "tool/TPageRRA.h"
#include "tool/TPageRRsPro.h"
#include "tool/TPageURL.h"
#include "tool/TPageUser.h"
#include "tool/TPageUserCreated.h"
#include "tool/TPageUserModify.h"
#include "tool/TPageUserPolicy.h"

namespace {
enum class TOpening
{
    // A page of the window, shown as its data makes it.
    Page,
    // A page of the window, enabled before its refresh (the refresh disables it without data).
    EnabledPage,
    // Inside another page: Embed gives its owner and place.
    Embedded,
    // A dialog: told what this opening asks for (an index, a mode) before its refresh, never
    // enabled first.
    Dialog,
};

template <class TPage> TBaseFrame *Create(IPageNavigator &navigator, QWidget *parent)
{
    return new TPage(navigator, parent);
}

template <TPageDomainSettings::TKind Kind>
TBaseFrame *CreateSettings(IPageNavigator &navigator, QWidget *parent)
{
    return new TPageDomainSettings(navigator, parent, Kind);
}

template <class TPage> void SetIndex(TBaseFrame &page, int index)
{
    static_cast<TPage &>(page).SetIndex(index);
}
} // namespace

struct TPageHost::TRoute
{
    PageId Id;
    // The page instance it shows; two ids may share one.
    PageId Slot;
    TOpening Opening;
    TBaseFrame *(*Make)(IPageNavigator &navigator, QWidget *parent);
    void (*Prepare)(TBaseFrame &page, int index) = nullptr;
};

const TPageHost::TRoute &TPageHost::RouteOf(PageId id)
{
    using enum PageId;
    static const TRoute routes[] = {
        {User, User, TOpening::EnabledPage, Create<TPageUser>},
        {UserPolicy, UserPolicy, TOpening::Page, Create<TPageUserPolicy>},
        {NewUser, NewUser, TOpening::Page, Create<TPageNewUser>},
        {UserCreated, UserCreated, TOpening::Page, Create<TPageUserCreated>},
        {UserModify, UserModify, TOpening::Page, Create<TPageUserModify>},
        {Options, Options, TOpening::EnabledPage, Create<TPageOptions>},
        {Dns, Dns, TOpening::EnabledPage, Create<TPageDnsPro>},
        {OnlineSettings, OnlineSettings, TOpening::Embedded,
         CreateSettings<TPageDomainSettings::Online>},
        {OfflineSettings, OfflineSettings, TOpening::Embedded,
         CreateSettings<TPageDomainSettings::Offline>},
        {OnlineURL, OnlineURL, TOpening::Dialog, Create<TPageURL>,
         [](TBaseFrame &page, int) { static_cast<TPageURL &>(page).SetOnline(true); }},
        {OfflineURL, OnlineURL, TOpening::Dialog, Create<TPageURL>,
         [](TBaseFrame &page, int) { static_cast<TPageURL &>(page).SetOnline(false); }},
        {Records, Records, TOpening::EnabledPage, Create<TPageRRsPro>},
        {HostRecord, HostRecord, TOpening::Dialog, Create<TPageRRA>, SetIndex<TPageRRA>},
        {AliasRecord, AliasRecord, TOpening::Dialog, Create<TPageCname>, SetIndex<TPageCname>},
        {MXRecord, MXRecord, TOpening::Dialog, Create<TPageMX>, SetIndex<TPageMX>},
        {Hierarchy, Hierarchy, TOpening::EnabledPage, Create<TPageHierarchyPro>},
        {Parent, Parent, TOpening::Dialog, Create<TPageParent>},
        {Child, Child, TOpening::Dialog, Create<TPageChild>, SetIndex<TPageChild>},
    };
    for (const TRoute &route : routes) {
        if (route.Id == id)
            return route;
    }
    // Every id has its row.
    Q_UNREACHABLE();
    return routes[0];
}

TPageHost::TPageHost(TToolState &state, QWidget &window) : FState(state), FWindow(window) {}

void TPageHost::CloseCurrentPage()
{
    if (FCurrentPage)
        FCurrentPage->ClosePage();
}

TBaseFrame *TPageHost::Page(PageId id) const
{
    const auto found = FPages.find(RouteOf(id).Slot);
    return found == FPages.end() ? nullptr : found->second.data();
}

TBaseFrame *TPageHost::Show(const TRoute &route, int index, QWidget *parent)
{
    TBaseFrame *page = Page(route.Id);
    if (!page) {
        page = route.Make(*this, parent ? parent : &FWindow);
        FPages[route.Slot] = page;
    }
    page->show();
    page->raise();
    if (route.Opening == TOpening::EnabledPage)
        page->SetPageEnabled(true);
    if (route.Prepare)
        route.Prepare(*page, index);
    page->Refresh();
    return page;
}

IPageWrapper *TPageHost::Open(PageId id, int index)
{
    // The page shown stays until the new one has filled itself; a page that cannot is not left
    // lying under the others.
    TBaseFrame *page = nullptr;
    try {
        page = Show(RouteOf(id), index, nullptr);
    } catch (...) {
        TBaseFrame *failed = Page(id);
        if (failed && failed != FCurrentPage)
            failed->hide();
        throw;
    }
    KeepTabFooterLast();
    if (FCurrentPage && FCurrentPage != page)
        CloseCurrentPage();
    FCurrentPage = page;
    return FCurrentPage;
}

void TPageHost::KeepTabFooterLast()
{
    // Qt orders only widgets that take focus at all: the last such one is where the chain ends.
    QWidget *last = FWindow.previousInFocusChain();
    while (last != &FWindow && last->focusPolicy() == Qt::NoFocus)
        last = last->previousInFocusChain();
    if (FTabFooter.isEmpty() || last == &FWindow || FTabFooter.contains(last))
        return;
    for (QWidget *control : FTabFooter)
        last = TBaseFrame::PlaceTabStops(last, control);
}

IPageWrapper *TPageHost::Embed(PageId id, QWidget *owner, const QRect &frame)
{
    const bool creating = !Page(id);
    TBaseFrame *page = Show(RouteOf(id), -1, owner);
    if (creating)
        page->setGeometry(frame);
    return page;
}
