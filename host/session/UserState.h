#pragma once

// The sign-in state that Tarnwick publishes.
enum UserState : int
{
    usNoUser = 1,   // there is no active user
    usActive = 2,   // the active user is signed in
    usInactive = 3, // there is an active user, not signed in
};
