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

// Who ended the order: the broker, telling a cancel the trader made by
// hand, or the client, because a list of the broker's lacked the order.
enum class EndedBy { Hand, ClientInference };

struct Outcome
{
    int status = StrategyStatus_NotStarted;
    int requestsAfterCancel = 0;
    int stopLines = 0;
    int cancelsAsked = 0;
    bool saysManualCancel = false;
};

// Starts the strategy, takes its first order to the market, ends it as
// given and lets the step timer and the order signal see the end in the
// order given; then the market moves on and the timer keeps ticking. Counts
// the lines that say the stop that end asks for.
template <class Strategy>
Outcome endFirstOrder(const QString &type, const QString &param, EndedBy endedBy, FirstToSee first)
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
    listed.endInferred = endedBy == EndedBy::ClientInference;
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
    const QString stopLine =
        endedBy == EndedBy::Hand
            ? QStringLiteral("策略收到手动撤单指令，停止运行 :%1").arg(orderRef)
            : QStringLiteral("策略委托%1（未成交%2手）已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，不再重新报单，"
                             "停止策略，请核对账户的委托和持仓")
                  .arg(orderRef)
                  .arg(cancelled.volumeRemaining);
    for (const QString &line : h.strategy.modelCopy().logs) {
        outcome.stopLines += line.endsWith(stopLine);
        outcome.saysManualCancel |= line.contains(QStringLiteral("手动撤单"));
    }
    return outcome;
}

} // namespace

// A strategy whose order the user cancels stops, and sends nothing more,
// whichever of its step timer and the order signal sees the cancel first.
// So does one whose order the client ended because a list of the broker's
// lacked it (the order may still be in the market), with its own reason
// and no word of a manual cancel: every strategy, by either way in.
TEST(StrategyManualCancelTest, ManualCancelStopsTheStrategyWhicheverSeesItFirst)
{
    struct Case
    {
        const char *name;
        std::function<Outcome(EndedBy, FirstToSee)> run;
    };
    const Case cases[] = {
        {"split by time",
         [](EndedBy by, FirstToSee first) {
             return endFirstOrder<straSplitTime>("定时拆单", "5;2;对;1;追;3", by, first);
         }},
        {"TWAP",
         [](EndedBy by, FirstToSee first) { return endFirstOrder<straTWap>("TWAP", "60;5;4;2;对", by, first); }},
        {"VWAP",
         [](EndedBy by, FirstToSee first) { return endFirstOrder<straVWap>("VWAP", "100;2;1;1;3", by, first); }},
        {"iceberg",
         [](EndedBy by, FirstToSee first) { return endFirstOrder<straIceBerg>("随机冰山", "5;2;排", by, first); }},
    };
    for (const Case &c : cases) {
        for (const EndedBy by : {EndedBy::Hand, EndedBy::ClientInference}) {
            for (const FirstToSee first : {FirstToSee::StepTimer, FirstToSee::OrderSignal}) {
                SCOPED_TRACE(std::string(c.name) + (by == EndedBy::Hand ? ", by hand" : ", by the client")
                             + (first == FirstToSee::StepTimer ? ", step timer first" : ", order signal first"));
                const Outcome outcome = c.run(by, first);
                EXPECT_EQ(outcome.status, StrategyStatus_Stopped);
                EXPECT_EQ(outcome.stopLines, 1);
                EXPECT_EQ(outcome.saysManualCancel, by == EndedBy::Hand);
                EXPECT_EQ(outcome.requestsAfterCancel, 0);
                EXPECT_EQ(outcome.cancelsAsked, 0);
            }
        }
    }
}
