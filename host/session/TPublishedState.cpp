/*
 * Guards one set of session values with a mutex, so a reader gets a copy from a single moment.
 */
#include "host/session/TPublishedState.h"

TPublishedState::TValues TPublishedState::Values() const
{
    std::lock_guard lock(FLock);
    return FValues;
}

void TPublishedState::Publish(const TValues &values)
{
    std::lock_guard lock(FLock);
    // Carried over: the caller's Online is ignored.
    const bool online = FValues.Online;
    FValues = values;
    FValues.Online = online;
}

void TPublishedState::PublishOnline(bool online)
{
    std::lock_guard lock(FLock);
    FValues.Online = online;
}
