#include "TPageHost.h"

#include "TBaseFrame.h"
#include "TPageChild.h"
#include "TPageCname.h"
#include "TPageDnsPro.h"
#include "TPageHierarchyPro.h"
#include "TPageMX.h"
#include "TPageNewUser.h"
#include "TPageOfflineSettings.h"
#include "TPageOnlineSettings.h"
#include "TPageOptions.h"
#include "TPageParent.h"
#include "TPageRRA.h"
#include "TPageRRsPro.h"
#include "TPageURL.h"
#include "TPageUser.h"
#include "TPageUserCreated.h"
#include "TPageUserModify.h"
#include "TPageUserPolicy.h"
#include "TToolState.h"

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

IPageWrapper *TPageHost::OpenUserPolicyPage()
{
    return Open<TPageUserPolicy>(false);
}

IPageWrapper *TPageHost::OpenNewUserPage()
{
    return Open<TPageNewUser>(false);
}

IPageWrapper *TPageHost::OpenUserCreatedPage()
{
    return Open<TPageUserCreated>(false);
}

IPageWrapper *TPageHost::OpenUserModifyPage()
{
    return Open<TPageUserModify>(false);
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
    return Open<TPageDnsPro>(true);
}

template <class TPage> IPageWrapper *TPageHost::OpenEmbedded(QWidget *owner, const QRect &frame)
{
    const bool creating = !Instance<TPage>();
    TPage *page = Open<TPage>(false, owner);
    if (creating)
        page->setGeometry(frame);
    return page;
}

IPageWrapper *TPageHost::OpenOnlineSettingsPage(QWidget *owner, const QRect &frame)
{
    return OpenEmbedded<TPageOnlineSettings>(owner, frame);
}

IPageWrapper *TPageHost::OpenOfflineSettingsPage(QWidget *owner, const QRect &frame)
{
    return OpenEmbedded<TPageOfflineSettings>(owner, frame);
}

IPageWrapper *TPageHost::OpenURLPage(bool online)
{
    return OpenDialog<TPageURL>([online](TPageURL &page) { page.SetOnline(online); });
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
