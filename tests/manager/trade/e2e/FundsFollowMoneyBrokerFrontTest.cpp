#include "BrokerFrontTradingFixture.h"
#include "FrontFigures.h"

#include <QElapsedTimer>

#include <functional>
#include <ostream>
#include <vector>

namespace {

// The funds the unit reports follow the broker's money: after an order, a
// cancel, a refusal or a fill, and after a fill that lands while the unit
// logs in, the unit's signalled funds equal the front's within 2 s, with no
// funds query of the test's own. Through the trade process manager against
// the simulated front.
class FundsFollowMoneyTest : public BrokerFrontTradingFixture
{
protected:
    static constexpr int kFollowMs = 2000;

    // Waits for the reported funds to equal the front's; the difference
    // when they do not within the time.
    QString followed(const AccountModel &account, int ms = kFollowMs)
    {
        if (waitFor([&] { return figures.fundsDifference(account).isEmpty(); }, ms))
            return QString();
        return figures.fundsDifference(account);
    }

    // An order of m2405.
    LOCOrderModel order(const AccountModel &account, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                        double price, int volume, LOCTradeOrderStatusType until)
    {
        return BrokerFrontTradingFixture::order(account, "m2405", direction, offset, price, volume, until);
    }

    FrontFigures figures{*manager, front};
};

TEST_F(FundsFollowMoneyTest, OrdersCancelsRefusalsAndFills)
{
    const AccountModel account = demoAccount(1, 1);
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    if (unit->statement().settlementConfirmRequired())
        confirmSettlement(unit);
    control("set-price m2405 3000");
    ASSERT_EQ(followed(account), "") << "after the login";
    LOCOrderModel resting;
    const struct
    {
        const char *name;
        std::function<void()> act;
    } steps[] = {
        {"an order rests", [&] {
             resting = order(account, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2990, 2,
                             LOCTradeOrderStatusType_NoTrade);
         }},
        {"it is cancelled", [&] { cancel(account, resting); }},
        {"the exchange refuses one", [&] {
             control(QString::fromUtf8("exchange-reject 交易所拒绝：价格超出涨跌停板"));
             order(account, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2990, 1, LOCTradeOrderStatusType_Error);
         }},
        {"one fills", [&] {
             order(account, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3010, 1,
                   LOCTradeOrderStatusType_AllTraded);
         }},
        {"a close fills", [&] {
             order(account, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 2990, 1,
                   LOCTradeOrderStatusType_AllTraded);
         }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(followed(account), "");
    }

    // A burst of orders: the funds follow with a query a second at most,
    // not one per order.
    const int queriesBefore = front.received("ReqQryTradingAccount").size();
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 100; ++i) {
        manager->reqOrderInsert("1", "m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2920 + i % 70, 1,
                                ++orderRef, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    }
    ASSERT_TRUE(waitFor(
        [&] {
            const QList<LOCOrderModel> orders = unit->ordersCopy();
            return std::count_if(orders.begin(), orders.end(), [&](const LOCOrderModel &o) {
                       return o.orderRef > orderRef - 100 && !o.orderSysId.isEmpty();
                   }) == 100;
        },
        30000));
    const qint64 burstMs = burst.elapsed();
    EXPECT_EQ(followed(account), "") << "after the burst";
    const int queries = front.received("ReqQryTradingAccount").size() - queriesBefore;
    EXPECT_GE(queries, 1);
    // One a second while the orders go, and the one after the last.
    EXPECT_LE(queries, burstMs / LOCQuerySchedule::kAssumedFrontSpacingMs + 2) << "a funds query storm";
    EXPECT_TRUE(front.status().value("queryRefusals").toObject().isEmpty());
}

// The broker answers the funds query with a record per currency the account
// holds, its own (yuan) among them, in either order. The funds are the
// account currency's record after the login and after every live query,
// and after the next login.
class FundsInCurrenciesTest : public FundsFollowMoneyTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(FundsInCurrenciesTest, TheFundsAreTheAccountCurrencysRecord)
{
    control(QString("currencies %1").arg(GetParam()));
    const AccountModel account = demoAccount(1, 1);
    std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    control("set-price m2405 3000");
    EXPECT_EQ(followed(account), "") << "after the login";
    EXPECT_EQ(unit->tradingAccountCopy().currencyId, "CNY");
    const int queries = front.received("ReqQryTradingAccount").size();
    order(account, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2990, 2, LOCTradeOrderStatusType_NoTrade);
    ASSERT_TRUE(waitFor([&] { return front.received("ReqQryTradingAccount").size() > queries; }));
    EXPECT_EQ(followed(account), "") << "after a live query";
    EXPECT_EQ(unit->tradingAccountCopy().currencyId, "CNY");
    manager->stopTrading({account}, {});
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    EXPECT_EQ(followed(account), "") << "after the next login";
}

INSTANTIATE_TEST_SUITE_P(Currencies, FundsInCurrenciesTest, ::testing::Values("CNY USD", "USD CNY"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QString(info.param).replace(' ', '_').toStdString();
                         });

// A resting order fills at the front when one of the login's queries
// arrives, before or after its answer. Param: the account's id and user,
// whether the order opens or closes, and the query.
struct LoginFill
{
    qint64 id;
    const char *user;
    bool closes;
    const char *query;
};

void PrintTo(const LoginFill &fill, std::ostream *out)
{
    *out << fill.user << (fill.closes ? " closing at " : " opening at ") << fill.query;
}

class FundsAfterALoginFillTest : public FundsFollowMoneyTest, public ::testing::WithParamInterface<LoginFill>
{
};

TEST_P(FundsAfterALoginFillTest, TheUnitAsksForTheFundsOnceReady)
{
    const LoginFill param = GetParam();
    const AccountModel account = this->account(param.id, 1, param.user);
    std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    if (unit->statement().settlementConfirmRequired())
        confirmSettlement(unit);
    control("set-price m2405 3000");
    const char *whens[] = {"before", "after"};
    if (param.closes) {
        // Contracts for a close per case.
        order(account, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3010, std::size(whens),
              LOCTradeOrderStatusType_AllTraded);
    }
    for (const char *when : whens) {
        SCOPED_TRACE(when);
        const LOCOrderModel resting =
            param.closes ? order(account, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3010, 1,
                                 LOCTradeOrderStatusType_NoTrade)
                         : order(account, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2990, 1,
                                 LOCTradeOrderStatusType_NoTrade);
        // The unit has asked for the funds the order froze: no query of
        // this session is left to set the fill off.
        ASSERT_EQ(followed(account), "");
        control(QString("fill-on %1 %2 %3").arg(param.query, resting.orderSysId, when));
        control("drop " + account.accountName);
        ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
        unit = loggedIn(account);
        ASSERT_TRUE(unit);
        EXPECT_EQ(followed(account), "");
        if (unit->statement().settlementConfirmRequired())
            confirmSettlement(unit);
        EXPECT_TRUE(front.status().value("fillOn").isNull()) << "the login never sent " << param.query;
    }
}

std::vector<LoginFill> loginFills()
{
    std::vector<LoginFill> fills;
    for (const LoginFill &account :
         {LoginFill{1, "880001", false, ""}, LoginFill{1, "880001", true, ""}, LoginFill{2, "880002", false, ""},
          LoginFill{2, "880002", true, ""}}) {
        for (const char *query : {"ReqQryTradingAccount", "ReqQryInvestorPosition", "ReqQryOrder", "ReqQryTrade"})
            fills.push_back(LoginFill{account.id, account.user, account.closes, query});
    }
    return fills;
}

INSTANTIATE_TEST_SUITE_P(DemoAccounts, FundsAfterALoginFillTest, ::testing::ValuesIn(loginFills()),
                         [](const ::testing::TestParamInfo<LoginFill> &info) {
                             return std::string(info.param.user) + (info.param.closes ? "Close" : "Open")
                                    + QString(info.param.query).mid(6).toStdString();
                         });

} // namespace
