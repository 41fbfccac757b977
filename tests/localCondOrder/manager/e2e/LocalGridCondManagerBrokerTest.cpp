#include "localCondOrder/manager/LocalGridCondManager.h"

#include "db/LocalDBManager.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/DataDirectory.h"

#include <QTemporaryDir>

// A running grid at the simulated broker front: the user's buy is filled and
// the grid's counter-order reaches the front, on the GUI thread of the test.
class LocalGridCondManagerBrokerTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        DataDirectory::setPath(dir.path());
        LocalDBManager::instance()->init();
        InstrumentModel rb;
        rb.instrumentID = QStringLiteral("rb2405");
        rb.productID = QStringLiteral("rb");
        rb.exchange = QStringLiteral("SHFE");
        rb.priceTick = 1.0;
        rb.productClass = QStringLiteral("1");
        instruments.setInstruments({rb});
        ProductModel product;
        product.productID = QStringLiteral("rb");
        product.tick = 1.0f;
        product.valid = true;
        products.setProducts({product});
        products.setProductTradeStatus(QStringLiteral("rb"), 2);
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
    }

    void TearDown() override
    {
        if (traderData && grids)
            traderData->removeSingleAccountListener(grids.get());
        grids.reset();
        if (traderData) {
            manager->stopTrading(manager->unitsSnapshot().isEmpty() ? QList<AccountModel>() : accounts, {});
            traderData.reset();
        }
        DataDirectory::setPath(QString());
        TradeEngineFixture::TearDown();
    }

    QTemporaryDir dir;
    MarketInstrumentManager instruments;
    MarketProductManager products;
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    std::unique_ptr<LocalGridCondManager> grids;
    QList<AccountModel> accounts;
};

TEST_F(LocalGridCondManagerBrokerTest, FillIsAnsweredAtTheFront)
{
    const AccountModel account = demoAccount(1, 1);
    accounts = {account};
    ASSERT_TRUE(traderData->addAccount(account));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<TraderData> data = traderData->findTraderDataByID(QStringLiteral("1"));
        return data && data->status == TraderStatus_Normal && !data->settlementUnconfirmed;
    }));

    LocalGridCondManager::Services services;
    services.traderData = traderData.get();
    services.tradeEngine = manager.get();
    services.instruments = &instruments;
    services.products = &products;
    grids = std::make_unique<LocalGridCondManager>(services);
    grids->init();
    GridCondModel grid;
    grid.accountId = QStringLiteral("1");
    grid.accountName = account.accountName;
    grid.instrumentid = QStringLiteral("rb2405");
    grid.buyParam = 5;
    grid.sellParam = 5;
    grid.cycleNum = 1;
    ASSERT_TRUE(grids->addGridCondInfo(grid));
    ASSERT_TRUE(grids->StartGridCond(grids->gridConds().constFirst().id));

    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                            LOCTradeOffsetType_Open, 3950, 2, 5, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] { return front.received(QStringLiteral("ReqOrderInsert")).size() == 1; }));
    front.control(QStringLiteral("match"));

    ASSERT_TRUE(waitFor([&] { return front.received(QStringLiteral("ReqOrderInsert")).size() == 2; }, 15000));
    const std::optional<TraderData> data = traderData->findTraderDataByID(QStringLiteral("1"));
    ASSERT_TRUE(data);
    ASSERT_FALSE(data->trades.isEmpty());
    const LOCTradeModel fill = data->trades.constLast();
    const QJsonObject answer =
        front.received(QStringLiteral("ReqOrderInsert")).at(1).value(QStringLiteral("record")).toObject();
    EXPECT_EQ(answer.value(QStringLiteral("Direction")).toString(), QStringLiteral("1"));
    EXPECT_EQ(answer.value(QStringLiteral("CombOffsetFlag")).toString(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(answer.value(QStringLiteral("LimitPrice")).toDouble(), fill.price + 5.0);
    EXPECT_EQ(answer.value(QStringLiteral("VolumeTotalOriginal")).toInt(), fill.volume);
}
