#pragma once

#include "tool/PageId.h"

class IPageWrapper;
class QRect;
class QWidget;
class TToolState;

// What a page knows of the window around it: the shared state, and the way to the other pages.
class IPageNavigator
{
public:
    virtual ~IPageNavigator() = default;

    virtual TToolState &State() const = 0;
    // Hides the current page and makes the page of id the current one. index: the entry a
    // dialog edits, -1 for a new one; other pages ignore it.
    virtual IPageWrapper *Open(PageId id, int index = -1) = 0;
    // Shows the page of id inside owner, placed at frame when it is created; the current page
    // stays what it is.
    virtual IPageWrapper *Embed(PageId id, QWidget *owner, const QRect &frame) = 0;
};
