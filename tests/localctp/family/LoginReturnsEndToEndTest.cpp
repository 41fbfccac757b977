#include "localctp/family/BrokerKindsFixture.h"

#include "localctp/localunit/BrokerBooks.h"
#include "manager/market/MarketInstrumentManager.h"

namespace {

// One kind of adapter, its demo account and a contract its broker trades.
template <int KindCode>
struct Kind
{
    static constexpr int code = KindCode;
    static constexpr bool overseas = KindCode == LOCCTPObjectType_KivOuter;
};

// A resting order fills at the front just after the front receives one of
// the queries of the account's next login (the link had dropped): through
// the trade process manager, the unit's books then equal the front's.
template <class K>
class LoginReturnsEndToEndTest : public BrokerKindsFixture
{
protected:
    void SetUp() override
    {
        BrokerKindsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<InstrumentModel> instruments;
        for (const auto &[id, exchange, multiple] :
             {std::tuple{"m2405", "DCE", 10}, {"rb2405", "SHFE", 10}, {"GC2404.COMEX", "COMEX", 100}}) {
            InstrumentModel instrument;
            instrument.instrumentID = id;
            instrument.exchange = exchange;
            instrument.volumeMultiple = multiple;
            instruments.append(instrument);
        }
        MarketInstrumentManager::instance()->setInstruments(instruments);
    }

    // A buy of 2 below the front's price: it rests. Its exchange order id.
    QString restingBuy(const std::shared_ptr<LOCTradeProcessUnit> &unit, int orderRef)
    {
        const QString instrument = K::overseas ? "GC2404" : "m2405";
        const double price = K::overseas ? 2040.0 : 3000.0;
        EXPECT_TRUE(front.control(QString("set-price %1 %2").arg(instrument).arg(price + 10)).startsWith("OK"));
        const QString sysId = placeBuy(unit, K::overseas ? instrument + ".COMEX" : instrument, price, 2, orderRef).orderSysId;
        // The unit asks for the funds the order froze: that query must not
        // be the one that sets the fill off.
        EXPECT_TRUE(waitFor([&] { return unit->tradingAccountCopy().frozenMargin > 0; }));
        return sysId;
    }
};

using Kinds = ::testing::Types<Kind<LOCCTPObjectType_Kiv>, Kind<LOCCTPObjectType_KivOuter>, Kind<LOCCTPObjectType_CYD>>;
TYPED_TEST_SUITE(LoginReturnsEndToEndTest, Kinds);

TYPED_TEST(LoginReturnsEndToEndTest, AFillDuringTheLoginLeavesTheBooksEqualToTheFronts)
{
    const AccountModel account = this->demoAccount(TypeParam::code, TypeParam::code);
    const QString broker = TypeParam::overseas ? "7777" : "9999";
    const char *queries[] = {"ReqQryTradingAccount", "ReqQryInvestorPosition", "ReqQryOrder", "ReqQryTrade"};
    int orderRef = 300;
    for (const char *query : queries) {
        SCOPED_TRACE(query);
        std::shared_ptr<LOCTradeProcessUnit> unit = this->loggedIn(account);
        ASSERT_TRUE(unit);
        if (unit->statement().settlementConfirmRequired())
            this->confirmSettlement(unit);
        const QString sysId = this->restingBuy(unit, ++orderRef);
        if (this->HasFatalFailure())
            return;
        ASSERT_TRUE(this->front.control(QString("fill-on %1 %2 after").arg(query, sysId)).startsWith("OK"));
        ASSERT_TRUE(this->front.control("drop " + account.accountName).startsWith("OK"));
        ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));

        unit = this->loggedIn(account);
        ASSERT_TRUE(unit);
        ASSERT_TRUE(waitFor([&] { return this->front.status().value("fillOn").isNull(); }))
            << "the login never sent " << query;
        const BrokerBooks atFront = BrokerBooks::ofFront(this->front, broker, account.accountName, TypeParam::overseas);
        const auto atUnit = [&] { return BrokerBooks::of(unit->ordersCopy(), unit->tradesCopy(), unit->positionsCopy()); };
        EXPECT_TRUE(waitFor([&] { return atUnit() == atFront; }, 20000))
            << "front:\n" << qPrintable(atFront.describe()) << "\nunit:\n" << qPrintable(atUnit().describe());
    }
}

} // namespace
