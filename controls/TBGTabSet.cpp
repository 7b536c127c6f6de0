#include "controls/TBGTabSet.h"

TBGTabSet::TBGTabSet(QWidget *parent) : TBGControl(parent, {})
{
    // Tabs as wide as their captions; the rest of the strip shows the picture.
    setExpanding(false);
}
