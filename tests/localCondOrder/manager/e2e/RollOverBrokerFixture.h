#pragma once

#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/MarketThreadQuote.h"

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

#include <memory>

// The roll-over world at the simulated broker front: the demo account (which
// holds 3 long rb2405 from earlier days) logged in through the trade engine
// and the trader data as in the client, rb2405 and rb2409 as reference data,
// the roll-over engine on its own thread, and the quotes handed in by the
// test in place of the market-data manager, at the prices the front matches
// against.
class RollOverBrokerFixture : public TradeEngineFixture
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

    // Logs the demo account in (offered to the dialogs) and confirms its
    // statement; prices the two contracts at the front.
    void loginDemo()
    {
        AccountModel account = demoAccount(1, 1);
        account.selected = true;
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
    }

    void startEngine()
    {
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
    }

    // Quotes of both contracts at the front's prices.
    void quoteBoth()
    {
        push("rb2405", 3900, 3900, 3901);
        push("rb2409", 3950, 3949, 3950);
    }

    void push(const char *instrument, float last, float bid, float ask)
    {
        pushFromMarketThread(engine.get(), simpleQuote(instrument, last, bid, ask));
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
