/*
 * Runs one trading scenario for four broker adapters and checks that the books a unit builds from
 * live returns equal those a second login reads from the simulated front. The Kind list supplies
 * the type code, adapter class and vendor text, which the typed test uses for the account, the
 * fresh adapter and the expected log line. Both sides are reduced to sets of text lines, so the
 * order of records does not matter. The fresh login comes last, once the unit has seen its fill,
 * because its books are a snapshot.
 */
#include "localctp/family/BrokerKindsFixture.h"

#include "localctp/chuangyida/LOCCYDCTPObject.h"
#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"
#include "localctp/quanshang/LOCQuanShangCTPObject.h"
#include "localctp/ronghang/LOCRongHangCTPObject.h"
#include "manager/market/MarketInstrumentManager.h"
#include "support/LogCapture.h"

#include <QSet>

#include <algorithm>

namespace {

// What a fresh login at the front hands over: the front's own books.
class FrontBooks : public LOCTraderCallbackBase
{
public:
    void onRspUserLogin(LOCCTPObjectBase *, int, int, int, LOCLoginAccountInfo info, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        login = info;
    }
    LOCLoginAccountInfo info() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return login;
    }

private:
    // Guards login, which the callback writes from the library's thread while the test body reads
    // it; info() therefore returns a copy.
    mutable std::mutex mutex;
    LOCLoginAccountInfo login;
};

template <int KindCode, class AdapterType, const char *VendorName>
struct Kind
{
    static constexpr int code = KindCode;
    using Adapter = AdapterType;
    static constexpr const char *vendor = VendorName;
};

// Named arrays, because a string literal cannot be a template argument. Each text must match the
// start of that adapter's own connection log line.
constexpr char kQS[] = "券商";
constexpr char kRH[] = "融航";
constexpr char kJYS[] = "杰宜斯";
constexpr char kCYD[] = "创易达";

QSet<QString> orderLines(const QList<LOCOrderModel> &orders)
{
    QSet<QString> lines;
    for (const LOCOrderModel &o : orders)
        // The order query's orders carry no traded volume of their own: the
        // remaining volume and the status tell it.
        lines.insert(QString("%1 %2 %3 %4").arg(o.orderKey).arg(QChar(o.status)).arg(o.volumeRemaining).arg(o.orderSysId));
    return lines;
}

QSet<QString> tradeLines(const QList<LOCTradeModel> &trades)
{
    QSet<QString> lines;
    for (const LOCTradeModel &t : trades)
        lines.insert(QString("%1 %2 %3 %4").arg(t.tradeIdOfFill, t.instrumentId).arg(t.volume).arg(t.orderKey));
    return lines;
}

QSet<QString> positionLines(const QList<LOCInvestorPositionModel> &positions)
{
    QSet<QString> lines;
    for (const LOCInvestorPositionModel &p : positions) {
        // Sides without lots are left out, so a closed position that one book still lists and the
        // other does not is no difference.
        if (p.position > 0)
            lines.insert(QString("%1 %2 %3 %4").arg(p.instrumentId).arg(QChar(p.direction)).arg(p.position).arg(p.todayVolume));
    }
    return lines;
}

// A unit of each kind logs in through that kind's own library at the
// simulated front, places and cancels an order, has another filled, and
// then holds what a fresh login at the front finds.
template <class K>
class AdapterKindsEndToEndTest : public BrokerKindsFixture
{
protected:
    void SetUp() override
    {
        BrokerKindsFixture::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // asked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        InstrumentModel rb;
        rb.instrumentID = "rb2405";
        rb.exchange = "SHFE";
        rb.volumeMultiple = 10;
        MarketInstrumentManager::instance()->setInstruments({rb});
    }

    LOCOrderModel orderWithRef(const std::shared_ptr<LOCTradeProcessUnit> &unit, int ref) const
    {
        for (const LOCOrderModel &o : unit->ordersCopy()) {
            if (o.orderRef == ref)
                return o;
        }
        // An order not yet known comes back as a default model with an empty orderSysId, so the
        // waits that poll it simply go on.
        return LOCOrderModel();
    }

    // Waits in two stages: the command reports 0, then the order carries the front's order id. The
    // ASSERTs leave only this helper, so callers check HasFatalFailure() afterwards.
    void insert(const std::shared_ptr<LOCTradeProcessUnit> &unit, double price, int volume, int ref)
    {
        // Starts at 1 so that an unanswered command is not taken for the 0 of success.
        int result = 1;
        manager->reqOrderInsert(unit->loginTexts().tradeID(), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, price,
                                volume, ref, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                [&](LOCTradeCommandBase *c) { result = c->result; });
        ASSERT_TRUE(waitFor([&] { return result == 0; }));
        ASSERT_TRUE(waitFor([&] { return !orderWithRef(unit, ref).orderSysId.isEmpty(); }));
    }
};

using Kinds = ::testing::Types<Kind<LOCCTPObjectType_QuanShang, LOCQuanShangCTPObject, kQS>,
                               Kind<LOCCTPObjectType_RongHang, LOCRongHangCTPObject, kRH>,
                               Kind<LOCCTPObjectType_JieYiSi, LOCJieYiSiCTPObject, kJYS>,
                               Kind<LOCCTPObjectType_CYD, LOCCYDCTPObject, kCYD>>;
TYPED_TEST_SUITE(AdapterKindsEndToEndTest, Kinds);

TYPED_TEST(AdapterKindsEndToEndTest, UnitTradesThroughItsKindAndItsBooksEqualTheFronts)
{
    const AccountModel account = this->demoAccount(TypeParam::code, TypeParam::code);
    // Started before the login, or the connection line counted below would be missed.
    LogCapture log;
    std::shared_ptr<LOCTradeProcessUnit> unit = this->loggedIn(account);
    ASSERT_TRUE(unit);
    // The kind's own adapter ran the login.
    EXPECT_EQ(log.count(QString::fromUtf8(TypeParam::vendor) + QString::fromUtf8("服务器网络连接成功")), 1);
    this->confirmSettlement(unit);
    ASSERT_TRUE(this->front.control("set-price rb2405 3900").startsWith("OK"));

    // Below the price: it rests, and is cancelled.
    this->insert(unit, 3800, 1, 71);
    if (this->HasFatalFailure())
        return;
    int cancelled = 1;
    this->manager->reqOrderAction(unit->loginTexts().tradeID(), this->orderWithRef(unit, 71).orderKey,
                                  [&](LOCTradeCommandBase *c) { cancelled = c->result; });
    EXPECT_TRUE(waitFor([&] { return cancelled == 0; }));
    EXPECT_TRUE(waitFor([&] { return this->orderWithRef(unit, 71).status == LOCTradeOrderStatusType_Canceled; }));

    // Above the price: it is filled.
    this->insert(unit, 3950, 2, 72);
    if (this->HasFatalFailure())
        return;
    this->front.control("match");
    EXPECT_TRUE(waitFor([&] { return this->orderWithRef(unit, 72).status == LOCTradeOrderStatusType_AllTraded; }));
    // The trade is awaited apart from the order status, because trades and positions are compared
    // once at the end without a wait.
    EXPECT_TRUE(waitFor([&] {
        const QList<LOCTradeModel> trades = unit->tradesCopy();
        return std::any_of(trades.begin(), trades.end(), [](const LOCTradeModel &t) { return t.instrumentId == "rb2405"; });
    }));

    // Declared before the adapter that is given its address, so it is destroyed after it.
    FrontBooks books;
    typename TypeParam::Adapter fresh(&books);
    ASSERT_TRUE(fresh.reqConnect("9999", account.accountName, account.password, account.appId, account.authCode,
                                 account.productInfo, {this->front.frontAddress()}));
    ASSERT_TRUE(fresh.waitLoginResult(30000));
    const LOCLoginAccountInfo info = books.info();
    ASSERT_EQ(info.result, 1);
    // Only the unit's side can still move, since info is a copy. The wait gives it time, and the
    // EXPECT_EQ after it prints both sets if they still differ.
    EXPECT_TRUE(waitFor([&] { return orderLines(unit->ordersCopy()) == orderLines(info.orders); }));
    EXPECT_EQ(orderLines(unit->ordersCopy()), orderLines(info.orders));
    EXPECT_EQ(tradeLines(unit->tradesCopy()), tradeLines(info.trades));
    EXPECT_EQ(positionLines(unit->positionsCopy()), positionLines(info.positions));
    fresh.disconnect();
}

} // namespace
