#pragma once

#include "controls/IBackgroundProvider.h"
#include "controls/TBGBackground.h"

#include <QPixmap>
#include <QWidget>

#include <initializer_list>

// A Qt widget turned into a skinned control: it paints the picture under itself before its own
// painting and hands that picture on to its children. TBGBackground does the work; this only
// attaches it and answers the background interfaces.
template <class TBase>
class TBGControl : public TBase, public IBackgroundProvider, public IBackgroundListener
{
public:
    const QPixmap &Background() const { return FSkin->Background(); }
    void SetBackground(const QPixmap &picture) { FSkin->SetBackground(picture); }

    const QPixmap *GetBackground() const override { return FSkin->ContentsPicture(); }
    void BackgroundChanged() override { FSkin->Refresh(); }

protected:
    TBGControl(QWidget *parent, std::initializer_list<QPalette::ColorRole> faceRoles)
        : TBase(parent), FSkin(new TBGBackground(this, faceRoles))
    {}

private:
    TBGBackground *const FSkin;
};
