/*
 * Trades one account through a LOCTradeProcessUnit against the test front and checks that the
 * unit's own books agree with the front's. Requests go out through the manager, whose callbacks
 * report only the command's result, so the test polls copies of the unit's books until each effect
 * shows. Only then does a second, direct session log in and hand its query answers to FrontBooks.
 * Both sides are turned into sorted text lines, so the order in which records arrived does not
 * matter.
 */
#include "localctp/family/BrokerKindsFixture.h"

#include "localctp/wenhua/LOCWenHuaCTPObject.h"
#include "WenHuaInstruments.h"

#include <algorithm>
#include <mutex>

namespace {

// The login result of a second session of the account: the front's own
// books as its query answers give them.
class FrontBooks : public LOCTraderCallbackBase
{
public:
    void onRspUserLogin(LOCCTPObjectBase *, int, int, int, LOCLoginAccountInfo info, int) override
    {
        // The callback may store the result while the test thread is in copy(), so both take the
        // lock and copy() hands out a whole value.
        std::lock_guard<std::mutex> lock(mutex);
        result = info;
    }
    LOCLoginAccountInfo copy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return result;
    }

private:
    std::mutex mutex;
    LOCLoginAccountInfo result;
};

class WenHuaUnitEndToEndTest : public BrokerKindsFixture
{
protected:
    void SetUp() override
    {
        BrokerKindsFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be looked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        useWenHuaInstruments({{"rb2405", "SHFE"}, {"m2405", "DCE"}});
    }

    // The unit's order of that reference; a default order until it has one.
    LOCOrderModel unitOrder(const std::shared_ptr<LOCTradeProcessUnit> &unit, int orderRef)
    {
        for (const LOCOrderModel &order : unit->ordersCopy()) {
            if (order.orderRef == orderRef)
                return order;
        }
        return LOCOrderModel();
    }

    int placeBuy(const std::shared_ptr<LOCTradeProcessUnit> &unit, double price, int volume, int orderRef)
    {
        // 1 stands for "not answered yet". If waitFor gives up, 1 is returned and the caller's
        // comparison with 0 fails.
        int result = 1;
        manager->reqOrderInsert(unit->loginTexts().tradeID(), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, price,
                                volume, orderRef, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                [&](LOCTradeCommandBase *c) { result = c->result; });
        waitFor([&] { return result != 1; });
        return result;
    }
};

// A unit logs in through the WH library, places and cancels an order and has
// another filled; afterwards its books equal what the front answers a new
// session of the same account.
TEST_F(WenHuaUnitEndToEndTest, UnitBooksEqualTheFrontsAfterOrderCancelAndFill)
{
    auto unit = loggedIn(demoAccount(1, LOCCTPObjectType_WenHua));
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    // Has to precede both orders: against 3900, the buy at 3800 rests and the one at 3950 fills.
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));

    // Below the market: it rests, then is cancelled.
    ASSERT_EQ(placeBuy(unit, 3800.0, 1, 41), 0);
    ASSERT_TRUE(waitFor([&] { return unitOrder(unit, 41).status == LOCTradeOrderStatusType_NoTrade
                                     && !unitOrder(unit, 41).orderSysId.isEmpty(); }));
    // The first insert received is order 41. placeBuy passes no exchange; SHFE is the one SetUp
    // gave rb2405.
    const QJsonObject sent = front.received("ReqOrderInsert").first().value("record").toObject();
    EXPECT_EQ(sent.value("ExchangeID").toString(), "SHFE");
    EXPECT_EQ(sent.value("InvestorID").toString(), "880001");
    int cancelled = 1;
    manager->reqOrderAction(unit->loginTexts().tradeID(), unitOrder(unit, 41).orderKey,
                            [&](LOCTradeCommandBase *c) { cancelled = c->result; });
    ASSERT_TRUE(waitFor([&] { return cancelled == 0; }));
    // A result of 0 answers only the cancel request; the order's new status is waited for
    // separately.
    ASSERT_TRUE(waitFor([&] { return unitOrder(unit, 41).status == LOCTradeOrderStatusType_Canceled; }));

    // Above the market: filled at once.
    ASSERT_EQ(placeBuy(unit, 3950.0, 2, 42), 0);
    ASSERT_TRUE(waitFor([&] { return unitOrder(unit, 42).status == LOCTradeOrderStatusType_AllTraded; }));
    // The fill is awaited apart from the order's status, so that the second session logs in after
    // both are booked.
    ASSERT_TRUE(waitFor([&] { return unit->tradesCopy().size() == 1; }));

    // Declared before the session that holds its address, so it is destroyed after it.
    FrontBooks books;
    LOCWenHuaCTPObject second(&books);
    ASSERT_TRUE(second.reqConnect("9999", "880001", "sim123456", "simulator_app", "0000000000000000", "vorbek",
                                  {front.frontAddress()}));
    ASSERT_TRUE(second.waitLoginResult(20000));
    const LOCLoginAccountInfo fronts = books.copy();
    // The login result counts 1 as success, unlike the command results above, where it is 0.
    ASSERT_EQ(fronts.result, 1);

    // Takes the list by value because it sorts it. A fully filled order of 2 ends in "0/2".
    const auto byKey = [](QList<LOCOrderModel> orders) {
        std::sort(orders.begin(), orders.end(),
                  [](const LOCOrderModel &a, const LOCOrderModel &b) { return a.orderKey < b.orderKey; });
        QStringList out;
        for (const LOCOrderModel &o : orders)
            out << QString("%1 %2 %3 %4/%5").arg(o.orderKey, o.orderSysId).arg(QChar(o.status)).arg(o.volumeRemaining).arg(o.volume);
        return out;
    };
    EXPECT_EQ(byKey(unit->ordersCopy()), byKey(fronts.orders));

    const auto fills = [](const QList<LOCTradeModel> &trades) {
        QStringList out;
        for (const LOCTradeModel &t : trades)
            out << QString("%1 %2 %3 %4 %5").arg(t.tradeIdOfFill, t.instrumentId, t.orderKey).arg(t.volume).arg(t.price);
        out.sort();
        return out;
    };
    EXPECT_EQ(fills(unit->tradesCopy()), fills(fronts.trades));

    const auto holdings = [](const QList<LOCInvestorPositionModel> &positions) {
        QStringList out;
        for (const LOCInvestorPositionModel &p : positions)
            out << QString("%1 %2 %3 %4 %5")
                       .arg(p.instrumentId)
                       .arg(QChar(p.direction))
                       .arg(p.position)
                       .arg(p.todayVolume)
                       .arg(p.yesterdayVolume);
        out.sort();
        return out;
    };
    EXPECT_EQ(holdings(unit->positionsCopy()), holdings(fronts.positions));
    // Equality alone would also hold for two empty lists. This pins the numbers: 3 from yesterday
    // plus the 2 of order 42 make 5, and the cancelled order 41 adds nothing.
    EXPECT_TRUE(holdings(unit->positionsCopy()).contains("rb2405 0 5 2 3"));

    // The funds the unit asked for after the fill are the front's.
    EXPECT_TRUE(waitFor([&] { return unit->tradingAccountCopy().available == fronts.tradingAccount.available; }))
        << unit->tradingAccountCopy().available << " " << fronts.tradingAccount.available;
}

} // namespace
