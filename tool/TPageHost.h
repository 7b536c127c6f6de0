#pragma once

#include "IPageWrapper.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <map>
#include <typeindex>

class TToolState;
class TPageUser;
class TPageOptions;

// The pages of one main window: one instance per page class, created on first opening with the
// window as parent, and the page now shown. Pages move to each other only through here.
class TPageHost
{
public:
    TPageHost(TToolState &state, QWidget &window);

    TToolState &State() const { return FState; }

    // The picture of the page area that every page paints from; null until the first page
    // takes it from the window.
    const QPixmap &SharedBackground() const { return FSharedBackground; }
    void SetSharedBackground(const QPixmap &picture) { FSharedBackground = picture; }

    IPageWrapper *CurrentPage() const { return FCurrentPage; }
    void CloseCurrentPage();
    // Hides the current page, then makes the opener's page current. When the opener fails the
    // current page stays named as before.
    void SwitchTo(const std::function<IPageWrapper *()> &opener);
    void SetCurrentPage(IPageWrapper *page) { FCurrentPage = page; }

    IPageWrapper *OpenUserPage();
    IPageWrapper *OpenOptionsPage();
    // The account pages: registering a new user, and modifying the current one.
    IPageWrapper *OpenUserPolicyPage();
    IPageWrapper *OpenNewUserPage();
    IPageWrapper *OpenUserCreatedPage();
    IPageWrapper *OpenUserModifyPage();
    IPageWrapper *OpenDnsPage();
    // The Domain page's embedded pages, given the owner's frame rectangle when created.
    IPageWrapper *OpenOnlineSettingsPage(QWidget *owner, const QRect &frame);
    IPageWrapper *OpenOfflineSettingsPage(QWidget *owner, const QRect &frame);
    // The redirect wizard, for the online (true) or the offline redirect.
    IPageWrapper *OpenURLPage(bool online);
    IPageWrapper *OpenRRsPage();
    IPageWrapper *OpenHierarchyPage();
    // Record dialogs and hierarchy dialogs: index -1 asks for a new entry.
    IPageWrapper *OpenRRAPage(int index);
    IPageWrapper *OpenCnamePage(int index);
    IPageWrapper *OpenMXPage(int index);
    IPageWrapper *OpenParentPage();
    IPageWrapper *OpenChildPage(int index);

    // The single instance of a page class, or null when it was never opened.
    template <class TPage> TPage *Instance() const
    {
        const auto found = FPages.find(std::type_index(typeid(TPage)));
        return found == FPages.end() ? nullptr : static_cast<TPage *>(found->second.data());
    }

    // A dialog page: prepare hands it what this opening asks for (an index, a mode) before the
    // refresh. Dialogs are not set enabled first.
    template <class TPage, class TPrepare> TPage *OpenDialog(TPrepare prepare)
    {
        TPage *page = Instance<TPage>();
        if (!page) {
            page = new TPage(*this, &FWindow);
            FPages[std::type_index(typeid(TPage))] = page;
        }
        page->show();
        page->raise();
        prepare(*page);
        page->Refresh();
        return page;
    }

    // The opening steps that every opener shares. An embedded page names its owner page as
    // parent; the others live in the window.
    template <class TPage> TPage *Open(bool enableFirst, QWidget *parent = nullptr)
    {
        TPage *page = Instance<TPage>();
        if (!page) {
            page = new TPage(*this, parent ? parent : &FWindow);
            FPages[std::type_index(typeid(TPage))] = page;
        }
        page->show();
        page->raise();
        if (enableFirst)
            page->SetPageEnabled(true);
        page->Refresh();
        return page;
    }

private:
    template <class TPage> IPageWrapper *OpenEmbedded(QWidget *owner, const QRect &frame);

    TToolState &FState;
    QWidget &FWindow;
    QPixmap FSharedBackground;
    IPageWrapper *FCurrentPage = nullptr;
    std::map<std::type_index, QPointer<QWidget>> FPages;
};
