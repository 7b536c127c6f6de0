#pragma once

class QPixmap;

// A container that hands its skinned children the picture lying under it. The picture's 0,0 is
// the container's contentsRect().topLeft(), so a child copies the rectangle at its own position
// less that corner. Borrowed: the caller never keeps it beyond the current refresh.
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
