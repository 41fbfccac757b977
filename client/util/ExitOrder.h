#pragma once

#include <functional>

// The one list of process-wide teardowns. C++ fixes no order of static
// initialisation across files, so every singleton registers its teardown here
// under its fixed place, and the teardowns run once at exit from the highest
// place to the lowest (PopupManage, place 1, ends last but for the store
// thread's, place 0).
//
// A singleton with a worker thread registers a thread stop too. Every thread
// stop runs before the first teardown: the threads use one another's data
// (the market thread the reference-data managers, the engines the database),
// so no object is deleted while any manager's thread can still reach it. The
// stops run highest place first, the log thread's last.
//
// The global pool's tasks call the managers too (the views' last quote
// deregistrations, the reference-data load the market thread starts after a
// login): the pool is drained before the first thread stop and again after
// the last, since a thread may start a task until it has ended, so no task is
// still running when the first teardown deletes a manager.
//
// Registration may come from any thread. main calls stopThreads() when
// start-up or the event loop returns, while the application object still
// exists (the test programs' shared main after their last case), so that no
// thread runs on into the statics the process destroys as it ends; run() is
// called on the GUI thread after main's QApplication is gone
// (see ExitOrder::Guard).
class ExitOrder
{
public:
    enum Place {
        // The store thread: its stop runs last but the log thread's (what
        // was posted to it runs while the managers it calls are there), and
        // it goes after every manager that posts to it.
        LocalStorePlace = 0,
        PopupManagePlace = 1,
        LocalAutoStopLossManagerPlace = 2,
        LocalPositionStrategyManagerPlace = 3,
        LocalStrategyManagerPlace = 4,
        RiskSettingManagerPlace = 5,
        LocalDBManagerPlace = 6,
        ClickPriceOrderWindowsPlace = 7,
        LocalPriceCondOrderManagerPlace = 8,
        LocalTimeCondOrderManagerPlace = 9,
        LOCComplicatedTradeManagerPlace = 10,
        LOCTradeProcessManagerPlace = 11,
        LogManagerPlace = 12,
        MarketManagerPlace = 13,
        MarketCombinationManagerPlace = 14,
        MarketExchangeManagerPlace = 15,
        MarketInstrumentManagerPlace = 16,
        MarketProductManagerPlace = 17,
        LocalGridCondManagerPlace = 18,
        TradeAccountInfoManagerPlace = 19,
        TradeBrokerInfoManagerPlace = 20,
        TradeOrderInsertTimerPlace = 21,
        TraderDataManagerPlace = 22,
        UserSettingManagerPlace = 23,
        // Its stop comes first: a thread waiting for an answer is let go.
        HttpServicePlace = 24,
    };

    // Stores the teardown of a place and, for a singleton with a worker thread,
    // the stop that quits that thread and waits for it; a second registration
    // for the same place replaces the first (a singleton re-created after its
    // teardown ran).
    static void registerTeardown(Place place, std::function<void()> teardown,
                                 std::function<void()> stopThread = {});
    // Drains the global pool, runs every registered thread stop not yet run,
    // once each, and drains the pool again.
    static void stopThreads();
    // stopThreads(), then every registered teardown once, highest place first,
    // and forgets them.
    static void run();

    // Runs the teardowns when it goes out of scope: main declares it before its
    // QApplication, so the teardowns follow the application object.
    class Guard
    {
    public:
        Guard() = default;
        ~Guard() { ExitOrder::run(); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
    };
};
