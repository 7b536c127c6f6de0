#include "TPageHost.h"

#include "TBaseFrame.h"
#include "TPageOptions.h"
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
class TPlaceholderRRs : public TPlaceholderPage
{
public:
    using TPlaceholderPage::TPlaceholderPage;
};
class TPlaceholderHierarchy : public TPlaceholderPage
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
    return Open<TPlaceholderRRs>(true);
}

IPageWrapper *TPageHost::OpenHierarchyPage()
{
    return Open<TPlaceholderHierarchy>(true);
}
