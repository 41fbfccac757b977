#include "StrategyBrokerFixture.h"
#include "StrategyKind.h"

#include <ostream>
#include <string>

namespace {

// Buys of 6 whose first child order is of 3 lots.
const EveryStrategy kinds = everyStrategyWithChildrenOf(3, 6);

struct InferredEnd
{
    StrategyKind kind;
    // The front's list only lost the child, which works on and fills;
    // otherwise the front dropped it for good.
    bool comesBack;
};

void PrintTo(const InferredEnd &end, std::ostream *out)
{
    *out << end.kind.name << (end.comesBack ? ", the child comes back" : ", the child is gone");
}

std::vector<InferredEnd> everyKindBothWays()
{
    std::vector<InferredEnd> all;
    for (const StrategyKind &kind : kinds.all()) {
        all.push_back({kind, true});
        all.push_back({kind, false});
    }
    return all;
}

} // namespace

// A strategy whose child the trader cancels while the front's list no longer
// holds it (the cancel answered "order not found", the list asked then lacks
// it) stops: the client ended the child, which may still work in the
// market. The stopped strategy follows the child on: when the front's list
// was only behind and the child fills, its fills count, the strategy says
// the broker told of it again, and its final progress is what the front
// traded. A child the front dropped for good is followed on as well, and
// nothing more counts. Neither sends anything more.
class StrategyInferredEndBrokerTest : public StrategyBrokerFixture, public ::testing::WithParamInterface<InferredEnd>
{
};

TEST_P(StrategyInferredEndBrokerTest, AStoppedStrategyFollowsAChildTheClientEndedAndCountsItsLaterFills)
{
    const InferredEnd end = GetParam();
    LOCOrderModel child;
    pausedWithItsFirstChildPartlyFilled(end.kind.type, end.kind.param, 3, &child);
    ASSERT_FALSE(HasFatalFailure());
    const QString sysId = child.orderSysId.trimmed();
    ASSERT_TRUE(front.control(end.comesBack ? QStringLiteral("unlist %1 on").arg(sysId) : "forget " + sysId)
                    .startsWith("OK"));
    const int lists = front.received("ReqQryOrder").size();
    manager->reqOrderAction(QStringLiteral("1"), child.orderKey, {});
    ASSERT_TRUE(waitFor([&] { return front.received("ReqQryOrder").size() > lists; }));
    ASSERT_TRUE(waitFor([&] { return traderData->findTraderDataByID("1")->orders.first().endInferred; }));

    emit strategies->signalchangeStatus(0, StrategyStatus_Run);
    ASSERT_TRUE(waitFor([&] {
        trade();
        return strategy().status == StrategyStatus_Stopped;
    })) << strategy().logs.join('\n').toStdString();
    const int sent = front.received("ReqOrderInsert").size();
    EXPECT_EQ(strategy().stopReason,
              QStringLiteral("策略委托%1（未成交2手）已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，不再重新报单，"
                             "停止策略，请核对账户的委托和持仓")
                  .arg(child.orderRef));
    // Said after the stopped state is published.
    EXPECT_TRUE(waitFor([&] {
        return strategyLogged(QStringLiteral("策略停止时仍有1笔委托未结束，委托留在市场中，其成交继续计入进度"));
    })) << strategy().logs.join('\n').toStdString();

    if (end.comesBack) {
        ASSERT_TRUE(fillAtFront(child, 2));
        ASSERT_TRUE(waitFor([&] { return strategyLogged(QStringLiteral("策略的委托均已结束，最终进度：3/6")); }))
            << strategy().logs.join('\n').toStdString();
        EXPECT_TRUE(strategyLogged(QStringLiteral("委托%1曾不在柜台的报单列表中，柜台现又报告其状态").arg(child.orderRef)));
    } else {
        EXPECT_FALSE(strategyLogged(QStringLiteral("最终进度")));
    }
    EXPECT_EQ(strategy().tradedVolume, brokerTraded());
    EXPECT_EQ(strategy().tradedVolume, end.comesBack ? 3 : 1);
    EXPECT_EQ(strategy().status, StrategyStatus_Stopped);
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
}

INSTANTIATE_TEST_SUITE_P(Strategies, StrategyInferredEndBrokerTest, ::testing::ValuesIn(everyKindBothWays()),
                         [](const ::testing::TestParamInfo<InferredEnd> &info) {
                             return info.param.kind.name + (info.param.comesBack ? "ChildComesBack" : "ChildIsGone");
                         });
