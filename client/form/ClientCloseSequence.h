#pragma once

#include <functional>

class LOCTradeProcessManager;
class LogManager;
class MarketManager;

// What the main window does once the user confirmed leaving: the in-program
// log stops feeding the views, the trade engine falls silent (a unit
// stopping must not refresh views being closed), every trading unit is stopped and the quote connection ends, with
// time for the queued events of each step. The exit-time teardowns then end
// the managers' threads.
//
// GUI thread only.
class ClientCloseSequence
{
public:
    static constexpr int settleMs = 500;

    // wait processes the calling thread's events for that many milliseconds.
    static void run(LogManager &log, LOCTradeProcessManager &engine, MarketManager &market,
                    const std::function<void(int)> &wait);
};
