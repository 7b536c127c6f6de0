#pragma once

#include "IClock.h"

class SystemClock : public IClock
{
public:
    qint64 nowSecs() const override;
};
