#include "controls/WindowRegion.h"

#include <QWidget>

void ResetWindowRegion(QWidget *window)
{
    if (window)
        window->clearMask();
}
