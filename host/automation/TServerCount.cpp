/*
 * Counts registrations and emits changed only when the value really moves.
 */
#include "host/automation/TServerCount.h"

void TServerCount::Increment()
{
    ++FValue;
    Q_EMIT changed(FValue);
}

void TServerCount::Decrement()
{
    if (FValue == 0)
        return;
    --FValue;
    Q_EMIT changed(FValue);
}
