#pragma once

#include <array>

// What the operator of the service decides, compiled into the tool. Every name is the
// operator's own, under the reserved .example top-level domain.
namespace ProductSettings {

// Parent domains under which a new user takes a free name, in the order the lists show them.
inline constexpr std::array<const char *, 10> FreeDomains = {
    "quillon.example",  "qdns.example",   "homelink.example", "mynode.example", "dynhost.example",
    "netreach.example", "athome.example", "pointer.example",  "onlan.example",  "ipreach.example",
};

inline constexpr char MakerHomePage[] = "https://www.brevant.example/quillon/";

// The operator's own web server: a redirect can point there, and the "Default" redirect template
// is its home page.
inline constexpr char OperatorWebServer[] = "www.brevant.example";
inline constexpr char OperatorHomePage[] = "http://www.brevant.example/";

} // namespace ProductSettings
