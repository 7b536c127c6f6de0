#pragma once

class QPixmap;

// A container that hands its skinned children the picture lying under it. The picture's 0,0 is
// the container's contentsRect().topLeft(), so a child copies the rectangle at its own position
// (mapped into the container) less that corner. A child looks through plain widgets between
// itself and the nearest provider. Borrowed: the caller never keeps it beyond the current
// refresh; a provider returns the same pixmap until its picture changes, so a child can tell a
// new picture by its cacheKey().
class IBackgroundProvider
{
public:
    virtual ~IBackgroundProvider() = default;
    // Null when the container has no picture yet.
    virtual const QPixmap *GetBackground() const = 0;
};

// A skinned control that can be told its parent's picture changed: it takes a fresh copy and
// repaints.
class IBackgroundListener
{
public:
    virtual ~IBackgroundListener() = default;
    virtual void BackgroundChanged() = 0;
};
