#include "TPageHost.h"

#include "TBaseFrame.h"
#include "TPageChild.h"
#include "TPageCname.h"
#include "TPageHierarchyPro.h"
#include "TPageMX.h"
#include "TPageOptions.h"
#include "TPageParent.h"
#include "TPageRRA.h"
#include "TPageRRsPro.h"
#include "TPageUser.h"
#include "TToolState.h"

namespace {
// A page not built yet: the area stays empty.
class TPlaceholderPage : public TBaseFrame
{
public:
    using TBaseFrame::TBaseFrame;
};
class TPlaceholderDns : public TPlaceholderPage
{
public:
    using TPlaceholderPage::TPlaceholderPage;
};
} // namespace

TPageHost::TPageHost(TToolState &state, QWidget &window) : FState(state), FWindow(window) {}

void TPageHost::CloseCurrentPage()
{
    if (FCurrentPage)
        FCurrentPage->ClosePage();
}

void TPageHost::SwitchTo(const std::function<IPageWrapper *()> &opener)
{
    CloseCurrentPage();
    FCurrentPage = opener();
}

IPageWrapper *TPageHost::OpenUserPage()
{
    return Open<TPageUser>(true);
}

IPageWrapper *TPageHost::OpenOptionsPage()
{
    const bool creating = !Instance<TPageOptions>();
    if (creating)
        FState.EnsureServiceOptions();
    return Open<TPageOptions>(true);
}

IPageWrapper *TPageHost::OpenDnsPage()
{
    return Open<TPlaceholderDns>(true);
}

IPageWrapper *TPageHost::OpenRRsPage()
{
    return Open<TPageRRsPro>(true);
}

IPageWrapper *TPageHost::OpenHierarchyPage()
{
    return Open<TPageHierarchyPro>(true);
}

IPageWrapper *TPageHost::OpenRRAPage(int index)
{
    return OpenDialog<TPageRRA>([index](TPageRRA &page) { page.SetIndex(index); });
}

IPageWrapper *TPageHost::OpenCnamePage(int index)
{
    return OpenDialog<TPageCname>([index](TPageCname &page) { page.SetIndex(index); });
}

IPageWrapper *TPageHost::OpenMXPage(int index)
{
    return OpenDialog<TPageMX>([index](TPageMX &page) { page.SetIndex(index); });
}

IPageWrapper *TPageHost::OpenParentPage()
{
    return OpenDialog<TPageParent>([](TPageParent &) {});
}

IPageWrapper *TPageHost::OpenChildPage(int index)
{
    return OpenDialog<TPageChild>([index](TPageChild &page) { page.SetIndex(index); });
}
