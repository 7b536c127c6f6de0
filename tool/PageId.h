#pragma once

// Every page of Pellory's window by name; TPageHost's table says how each one opens.
enum class PageId
{
    User,
    UserPolicy,
    NewUser,
    UserCreated,
    UserModify,
    Options,
    Dns,
    // Inside the Domain page, below its tab strip.
    OnlineSettings,
    OfflineSettings,
    // The redirect wizard, composing the online or the offline redirect: one page for both.
    OnlineURL,
    OfflineURL,
    Records,
    HostRecord,
    AliasRecord,
    MXRecord,
    Hierarchy,
    Parent,
    Child,
};
