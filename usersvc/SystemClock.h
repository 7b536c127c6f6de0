/*
 * Supplies the machine's real time to code that takes an IClock.
 */
#pragma once

#include "usersvc/IClock.h"

class SystemClock : public IClock
{
public:
    qint64 nowSecs() const override;
};
