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
    // Mails an account may cause in an hour: its first key mail and three more.
    int mailsPerHour = 4;
    // Mails one address may receive in an hour, from whatever accounts.
    int mailsPerRecipient = 6;
};
