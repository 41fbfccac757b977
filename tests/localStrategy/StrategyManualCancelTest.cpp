#include "StrategyTestContext.h"

#include "localStrategy/straIceBerg.h"
#include "localStrategy/straSplitTime.h"
#include "localStrategy/straTWap.h"
#include "localStrategy/straVWap.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The two threads by which a manual cancel reaches a strategy: the trader
// data lists the order cancelled at once, its order signal crosses two
// threads after that, and the step timer reads the account every second.
enum class FirstToSee { StepTimer, OrderSignal };

struct Outcome
{
    int status = StrategyStatus_NotStarted;
    int requestsAfterCancel = 0;
    int stopLines = 0;
    int cancelsAsked = 0;
};

// Starts the strategy, takes its first order to the market, cancels it by
// hand and lets the step timer and the order signal see the cancel in the
// order given; then the market moves on and the timer keeps ticking.
template <class Strategy>
Outcome cancelByHand(const QString &type, const QString &param, FirstToSee first)
{
    StrategyHarness<Strategy> h(type, param, 10);
    Outcome outcome;
    if (!h.strategy.parseParam())
        return outcome;
    h.strategy.doStart();
    // What the step timer does: a step while the strategy runs (the timer
    // is killed when it stops).
    const auto timerStep = [&h] {
        h.clock = h.clock.addSecs(61);
        if (h.strategy.status() == StrategyStatus_Running)
            h.strategy.step();
    };
    for (int volume = 1000; h.requests.isEmpty() && volume < 1010; ++volume) {
        h.setQuote(3500, 3501, 3499, volume * 100);
        timerStep();
    }
    if (h.requests.isEmpty())
        return outcome;
    const int sent = h.requests.size();
    const int orderRef = h.requests.first().orderNo;
    LOCOrderModel &listed = h.list(h.requests.first());
    listed.status = LOCTradeOrderStatusType_Canceled;
    const LOCOrderModel cancelled = listed;
    const auto orderSignal = [&] { h.strategy.doOrderUpdate(QStringLiteral("7"), {cancelled}); };
    if (first == FirstToSee::StepTimer) {
        timerStep();
        orderSignal();
    } else {
        orderSignal();
        timerStep();
    }
    for (int n = 0; n < 3; ++n) {
        h.setQuote(3500, 3501, 3499, 200000 + n * 1000);
        timerStep();
    }
    outcome.status = h.strategy.status();
    outcome.requestsAfterCancel = h.requests.size() - sent;
    outcome.cancelsAsked = int(h.context.cancels.size());
    const QString stopLine = QStringLiteral("策略收到手动撤单指令，停止运行 :%1").arg(orderRef);
    for (const QString &line : h.strategy.modelCopy().logs)
        outcome.stopLines += line.endsWith(stopLine);
    return outcome;
}

} // namespace

// A strategy whose order the user cancels stops, and sends nothing more,
// whichever of its step timer and the order signal sees the cancel first.
TEST(StrategyManualCancelTest, ManualCancelStopsTheStrategyWhicheverSeesItFirst)
{
    struct Case
    {
        const char *name;
        std::function<Outcome(FirstToSee)> run;
    };
    const Case cases[] = {
        {"split by time",
         [](FirstToSee first) { return cancelByHand<straSplitTime>("定时拆单", "5;2;对;1;追;3", first); }},
        {"TWAP", [](FirstToSee first) { return cancelByHand<straTWap>("TWAP", "60;5;4;2;对", first); }},
        {"VWAP", [](FirstToSee first) { return cancelByHand<straVWap>("VWAP", "100;2;1;1;3", first); }},
        {"iceberg", [](FirstToSee first) { return cancelByHand<straIceBerg>("随机冰山", "5;2;排", first); }},
    };
    for (const Case &c : cases) {
        for (const FirstToSee first : {FirstToSee::StepTimer, FirstToSee::OrderSignal}) {
            SCOPED_TRACE(std::string(c.name) + (first == FirstToSee::StepTimer ? ", step timer first"
                                                                                : ", order signal first"));
            const Outcome outcome = c.run(first);
            EXPECT_EQ(outcome.status, StrategyStatus_Stopped);
            EXPECT_EQ(outcome.stopLines, 1);
            EXPECT_EQ(outcome.requestsAfterCancel, 0);
            EXPECT_EQ(outcome.cancelsAsked, 0);
        }
    }
}
