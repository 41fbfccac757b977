#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "db/LocalDBManager.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/DataDirectory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <thread>

// A roll-over of the demo account's live rb2405 position into rb2409 at the
// simulated broker front: the engine on its own thread, the trade engine and
// the trader data as in the client, the quotes handed in by the test in place
// of the market-data manager, at the prices the front matches against.
class LocalPositionStrategyBrokerTest : public TradeEngineFixture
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
        QList<InstrumentModel> listed;
        for (const char *id : {"rb2405", "rb2409"}) {
            InstrumentModel rb;
            rb.instrumentID = QString::fromLatin1(id);
            rb.productID = QStringLiteral("rb");
            rb.exchange = QStringLiteral("SHFE");
            rb.priceTick = 1.0;
            rb.productClass = QStringLiteral("1");
            listed.append(rb);
        }
        instruments.setInstruments(listed);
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
        engine.reset();
        if (traderData) {
            manager->stopTrading(manager->unitsSnapshot().isEmpty() ? QList<AccountModel>() : accounts, {});
            traderData.reset();
        }
        DataDirectory::setPath(QString());
        TradeEngineFixture::TearDown();
    }

    void push(const char *instrument, float last, float bid, float ask)
    {
        InstrumentQuoteModel quote;
        quote.instrumentID = QString::fromLatin1(instrument);
        quote.lastPrice = last;
        quote.bidPrice1 = bid;
        quote.askPrice1 = ask;
        std::thread market([&] { engine->onSimpleQuotePushed(quote); });
        market.join();
    }

    PositionStrategyModel rollOver(int id)
    {
        PositionStrategyModel copy;
        engine->runOnEngine([&] {
            for (const PositionStrategyModel &model : engine->positionStrategies()) {
                if (model.id == id)
                    copy = model;
            }
        });
        return copy;
    }

    // Long lots the front holds of the instrument for the demo account.
    int heldAtFront(const QString &instrument) const
    {
        QString answer = front.control(QStringLiteral("books 9999 880001"));
        if (answer.startsWith(QLatin1String("OK")))
            answer = answer.mid(2).trimmed();
        int lots = 0;
        const QJsonArray positions = QJsonDocument::fromJson(answer.toUtf8()).object().value("positions").toArray();
        for (const QJsonValue &value : positions) {
            const QJsonObject position = value.toObject();
            if (position.value("InstrumentID").toString() == instrument && position.value("PosiDirection") == "2")
                lots += position.value("Position").toInt();
        }
        return lots;
    }

    QTemporaryDir dir;
    MarketInstrumentManager instruments;
    MarketProductManager products;
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    std::unique_ptr<LocalPositionStrategyManager> engine;
    QList<AccountModel> accounts;
};

TEST_F(LocalPositionStrategyBrokerTest, LivePositionRollsIntoTheNextContract)
{
    const AccountModel account = demoAccount(1, 1);
    accounts = {account};
    ASSERT_TRUE(traderData->addAccount(account));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<TraderData> data = traderData->findTraderDataByID(QStringLiteral("1"));
        return data && data->status == TraderStatus_Normal && !data->settlementUnconfirmed
            && !data->positions.isEmpty();
    }));
    ASSERT_EQ(heldAtFront("rb2405"), 3);
    ASSERT_EQ(heldAtFront("rb2409"), 0);
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2409 3950")).startsWith("OK"));

    LocalPositionStrategyManager::Services services;
    services.traderData = traderData.get();
    services.tradeEngine = manager.get();
    services.instruments = &instruments;
    services.products = &products;
    services.registrar = [](IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback) {
        return true;
    };
    engine = std::make_unique<LocalPositionStrategyManager>(services);
    engine->init();
    emit engine->signalStartPositionStrategyThread();

    PositionStrategyModel model;
    model.closeTradeId = QStringLiteral("1");
    model.closeAccountName = account.accountName;
    model.closeInstrumentId = QStringLiteral("rb2405");
    model.openTradeId = QStringLiteral("1");
    model.openAccountName = account.accountName;
    model.openInstrumentId = QStringLiteral("rb2409");
    model.direction = LOCTradeDirectionType_Buy;
    model.volume = 3;
    model.nearToFar = true;
    model.maxVolumePerOrder = 2;
    model.chaseOverTicks = 2;
    model.maxChaseCount = 3;
    emit engine->signalAddPositionStrategy(model);
    ASSERT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
    push("rb2405", 3900, 3900, 3901);
    push("rb2409", 3950, 3949, 3950);

    ASSERT_TRUE(waitFor([&] { return rollOver(model.id).state == PositionStrategyState_Completed; }, 20000))
        << rollOver(model.id).memo.toStdString();
    EXPECT_EQ(heldAtFront("rb2405"), 0);
    EXPECT_EQ(heldAtFront("rb2409"), 3);
    const PositionStrategyModel done = rollOver(model.id);
    EXPECT_EQ(done.doneVolume, 3);
    EXPECT_DOUBLE_EQ(done.averagePrice, 3900.0 - 3950.0);
    for (const QJsonObject &request : front.received(QStringLiteral("ReqOrderInsert"))) {
        const QJsonObject record = request.value(QStringLiteral("record")).toObject();
        const QString offset = record.value(QStringLiteral("CombOffsetFlag")).toString();
        EXPECT_TRUE(offset == "0" || offset == "4") << offset.toStdString();
    }
}
