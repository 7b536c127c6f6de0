#pragma once

// How hard the service makes guessing and mail bombing.
struct ServiceLimits
{
    // Wrong keys or answers after which the back-off starts, per account and per address.
    int freeAttempts = 5;
    // The first wait after the free attempts, doubled at each further failure.
    int firstDelaySecs = 2;
    // The longest wait, so the rightful owner is never kept out for long.
    int maxDelaySecs = 300;
    // Mails that ResendKey, RebuildKey and ResendAnwser may send per account in an hour.
    int mailsPerHour = 3;
};
