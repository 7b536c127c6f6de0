#pragma once

// What the main window and the other pages know of a page. A reference does not own the page:
// every page lives as long as the main window.
class IPageWrapper
{
public:
    virtual ~IPageWrapper() = default;

    // Whether the page's editing controls are enabled.
    virtual bool IsPageEnabled() const = 0;
    virtual void SetPageEnabled(bool value) = 0;
    // Fills the page from the shared state; the page's enabled state follows from the data.
    virtual void Refresh() = 0;
    virtual void ClosePage() = 0;
};
