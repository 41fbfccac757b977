#include "StrategyBrokerFixture.h"
#include "StrategyKind.h"

#include <QObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

// A strategy's own re-sends at the simulated front, with the duplicate-order
// guard at the client's default window: a remainder sent again once its
// cancel is confirmed replaces an order, it is no trader's double click.
class StrategyOwnResendsBrokerTest : public StrategyBrokerFixture, public ::testing::WithParamInterface<StrategyKind>
{
protected:
    void SetUp() override
    {
        StrategyBrokerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        risk.openRepeatInterval = RiskSettingManager::defaultRepeatInterval;
        // Told on the thread that asked, a strategy's.
        QObject::connect(
            traderData.get(), &TraderDataManager::accountOrderDuplication, &guardContext, [this] { ++duplicates; },
            Qt::DirectConnection);
    }

    // The lots the account's working orders still hold.
    int workingLots()
    {
        int lots = 0;
        const std::optional<TraderData> account = traderData->findTraderDataByID("1");
        for (const LOCOrderModel &order : account->orders) {
            if (order.status == LOCTradeOrderStatusType_NoTrade || order.status == LOCTradeOrderStatusType_PartTraded)
                lots += order.volumeRemaining;
        }
        return lots;
    }

    // The market trades on and its counter price moves a tick up or down at
    // every call, away from the front's 4000, so nothing fills.
    void moveTheCounter()
    {
        counterTicks = 1 - counterTicks;
        marketVolume += 10;
        handQuote(*strategies, QStringLiteral("rb2405"), 3899, 3901 + counterTicks, marketVolume);
    }

    QObject guardContext;
    std::atomic<int> duplicates{0};
    int counterTicks = 0;
};

// A buy of 4 lots in 1-lot slices, nothing of which fills: at every slice
// time (every second) each working order of the strategy is cancelled and
// its lot sent again at the counter price, all alike and milliseconds apart,
// beside the next slice (the TWAP's remainders as standing orders, the
// split-by-time's and the VWAP's chased without extra ticks). None of them
// trips the guard: the strategy runs on, the front never holds more than
// its 4 lots, and the blocked-order list hears nothing. A trader's double
// click is refused as before.
TEST_P(StrategyOwnResendsBrokerTest, ReSendsAtOneSliceTimeAreNoRepeat)
{
    const StrategyKind kind = GetParam();
    startBuy(kind.type, kind.param, 4);
    int mostWorking = 0;
    ASSERT_TRUE(waitFor([&] {
        moveTheCounter();
        mostWorking = std::max(mostWorking, workingLots());
        return front.received("ReqOrderInsert").size() >= 16 || strategy().status != StrategyStatus_Running;
    }, 60000)) << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().status, StrategyStatus_Running) << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(duplicates, 0);
    EXPECT_LE(mostWorking, 4);
    EXPECT_GE(front.received("ReqOrderAction").size(), 12u);

    // The trader's two clicks within the window, however slow the machine.
    risk.openRepeatInterval = 60000;
    EXPECT_FALSE(traderData->checkOrderDuplication("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                                   3950, 1));
    EXPECT_TRUE(traderData->checkOrderDuplication("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                                  3950, 1));
    EXPECT_EQ(duplicates, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Strategies, StrategyOwnResendsBrokerTest,
    ::testing::Values(StrategyKind{"TWAP", QStringLiteral("TWAP"), QStringLiteral("4;100;1;1;对")},
                      StrategyKind{"SplitByTime", QStringLiteral("定时拆单"), QStringLiteral("1;1;对;0;追;50")},
                      StrategyKind{"VWAP", QStringLiteral("VWAP"), QStringLiteral("50;1;0;0;50")}),
    strategyKindName);

using StrategyDuplicateGuardBrokerTest = StrategyOwnResendsBrokerTest;

// Two alike split-by-time strategies buy 3 lots each at the counter price,
// within the guard's window: the front receives one order; the other
// strategy stops with the words the stop always had ("风控：账号禁止报单，
// 停止策略"), and its row's last line names the rule that refused it, the
// duplicate guard, and the order it took this one for: the same account,
// instrument, side, offset, price and lots, sent at a time of the run.
TEST_F(StrategyDuplicateGuardBrokerTest, TheRowSaysTheDuplicateGuardRefusedTheOrder)
{
    risk.openRepeatInterval = 60000;
    const QTime before = QTime::currentTime();
    startBuy(QStringLiteral("定时拆单"), QStringLiteral("2;3;对;0;不追;0"), 3);
    startBuy(QStringLiteral("定时拆单"), QStringLiteral("2;3;对;0;不追;0"), 3);
    const auto stopped = [&] {
        for (const StrategyModel &model : strategies->strategyModels()) {
            if (model.status == StrategyStatus_Stopped)
                return model;
        }
        return StrategyModel();
    };
    ASSERT_TRUE(waitFor([&] { return stopped().logs.filter(QStringLiteral("重复报单检查")).size() == 1; }))
        << stopped().logs.join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }));
    const StrategyModel refused = stopped();
    EXPECT_EQ(refused.stopReason, QStringLiteral("风控：账号禁止报单，停止策略"));
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("^\\[[0-9:]+\\] 重复报单检查拒绝了此次报单：账号880001 rb2405 买 开仓 价格3901 3手，"
                                          "与([0-9:.]+)报出的相同委托重复，未报出$"))
            .match(refused.logs.last());
    ASSERT_TRUE(said.hasMatch()) << refused.logs.join('\n').toStdString();
    const QTime matched = QTime::fromString(said.captured(1), QStringLiteral("HH:mm:ss.zzz"));
    EXPECT_TRUE(matched.isValid() && matched >= before.addMSecs(-1) && matched <= QTime::currentTime())
        << said.captured(1).toStdString();
    // The order it matched: the other strategy's, at the front.
    const QJsonObject order = front.received("ReqOrderInsert").first().value(QStringLiteral("record")).toObject();
    EXPECT_EQ(order.value(QStringLiteral("LimitPrice")).toDouble(), 3901);
    EXPECT_EQ(order.value(QStringLiteral("VolumeTotalOriginal")).toInt(), 3);
    EXPECT_EQ(duplicates, 1);
    int running = 0;
    for (const StrategyModel &model : strategies->strategyModels())
        running += model.status == StrategyStatus_Running;
    EXPECT_EQ(running, 1);
}
