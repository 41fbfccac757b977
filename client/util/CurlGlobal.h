#pragma once

// libcurl's global set-up and its cleanup, which are not safe against
// another thread using curl meanwhile: set up once, before the first
// transfer, and cleaned up once at the end of the program, after the last
// transfer ended and while no thread can start one (the client's HttpService
// as it ends, the Updater's main). A set-up after the cleanup sets curl up
// again (a test's next service). Any thread; the two serialise on a lock.
class CurlGlobal
{
public:
    // False when curl could not be set up (a transfer then cannot start).
    static bool setUp();
    static void cleanUp();
};
