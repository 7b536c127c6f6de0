#pragma once

#include "usersvc/ClientAddress.h"

// What one listening side of the service allows its clients' connections.
struct ConnectionLimits
{
    // From connecting, or from the first byte of a request on a kept-alive connection, until the
    // request's head is complete.
    int headerTimeoutSecs = 10;
    // From the end of the head until the request is complete.
    int bodyTimeoutSecs = 30;
    // A kept-alive connection without a request.
    int idleTimeoutSecs = 30;
    // Open connections per client address (an IPv6 client counts per /64).
    int perAddress = 32;
    // Open connections in all.
    int total = 1000;
    // Trusted proxies carry many clients over their own address, so the cap per address leaves
    // them alone; their clients are told apart by the forwarded address instead.
    ClientAddress proxies;
};
