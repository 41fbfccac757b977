#include "AutoStopLossEngineFixture.h"

#include "model/PositionModelChangeType.h"
#include "support/ThreadCall.h"

#include <condition_variable>
#include <cstdlib>

// The trader data (this, the GUI thread) hands position changes to the stop
// engine, which waits for the price engine, while quotes make the price
// engine fire and read the trader data: every update must come back.
TEST_F(AutoStopLossEngineTest, ThreeThreadChainDoesNotDeadlock)
{
    configure("m", detail(5, 10, 3));
    LOCInvestorPositionModel held = position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0);
    traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_ADD);
    // The stop in place before the first quote: its watermark starts at the
    // bottom of the market's swing, so the first rise moves it 6 ticks up,
    // onto the way down, and it fires. A stop that met its first quote near
    // the top would never move, as rebuilding it keeps its watermark.
    drain();

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "the stop chain is stuck\n");
            std::abort();
        }
    });
    std::atomic<bool> marketOpen{true};
    std::atomic<int> swings{0};
    std::thread market([&] {
        // Rises far enough to move the trailing stop, then falls onto it.
        for (int i = 0; marketOpen.load(); ++i) {
            const float last = 4000 + float(i % 12 < 6 ? i % 12 : 12 - i % 12);
            engine->onSimpleQuotePushed(quote(last, last - 1, last + 1, "m2405"));
            // Paced by the engine: the next quote once this one was taken.
            ThreadCall::run(engine.get(), [] {});
            if (i % 12 == 11)
                ++swings;
        }
    });
    // While the market swings twice at least: the first swing fires the
    // stop, the updates go on through the second.
    for (int i = 0; i < 60 || swings.load() < 2; ++i) {
        held.todayVolume = 1 + i % 3;
        held.position = held.todayVolume;
        traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
        // Paced by the stop engine: the next change once this one was
        // handled (the trader data hands it over without waiting).
        ThreadCall::run(stops.get(), [] {});
    }
    marketOpen = false;
    market.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    drain();
    EXPECT_FALSE(port.inserts().empty());

    held.todayVolume = 2;
    held.position = 2;
    traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
    drain();
    // A stop fired on the way is made anew: the ids say nothing of the kind.
    QStringList stored = describeAll(storedStops());
    stored.sort();
    EXPECT_EQ(stored, QStringList({"1 1 2 <= 0 3995", "1 1 2 >= 1 4010"})) << qPrintable(stored.join(", "));
}
