#pragma once

#include "DemoAccountBrokerFixture.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/MarketThreadQuote.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <memory>

// The roll-over world at the simulated broker front: the demo account and its
// rb2405 and rb2409, the roll-over engine on its own thread, and the quotes
// handed in by the test in place of the market-data manager, at the prices
// the front matches against.
class RollOverBrokerFixture : public DemoAccountBrokerFixture
{
protected:
    void TearDown() override
    {
        engine.reset();
        DemoAccountBrokerFixture::TearDown();
    }

    // The demo account logged in, the two contracts priced at the front.
    void loginDemo()
    {
        DemoAccountBrokerFixture::loginDemo();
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
        services.monotonicMs = monotonicMs;
        engine = std::make_unique<LocalPositionStrategyManager>(services);
        engine->init();
        emit engine->signalStartPositionStrategyThread();
    }

    // The demo account's long rb2405 rolled into rb2409, near to far, in
    // slices without interval, chased two ticks up to three times.
    PositionStrategyModel demoRollOver(int volume, int slice) const
    {
        PositionStrategyModel model;
        model.closeTradeId = QStringLiteral("1");
        model.closeAccountName = account.accountName;
        model.closeInstrumentId = QStringLiteral("rb2405");
        model.openTradeId = QStringLiteral("1");
        model.openAccountName = account.accountName;
        model.openInstrumentId = QStringLiteral("rb2409");
        model.direction = LOCTradeDirectionType_Buy;
        model.volume = volume;
        model.nearToFar = true;
        model.maxVolumePerOrder = slice;
        model.chaseOverTicks = 2;
        model.maxChaseCount = 3;
        return model;
    }

    // The same, rolled when the basis (near minus far) reaches that of the
    // quotes, 3900 - 3950.
    PositionStrategyModel demoRollOverByBasis(int volume, int slice) const
    {
        PositionStrategyModel model = demoRollOver(volume, slice);
        model.rollType = 1;
        model.basisOrInterval = -50;
        model.basisOrIntervalInt = -50;
        return model;
    }

    // Lots the front was asked for, by instrument and offset code.
    int requestedLots(const QString &instrument, const QString &offset) const
    {
        int lots = 0;
        for (const QJsonObject &request : front.received(QStringLiteral("ReqOrderInsert"))) {
            const QJsonObject record = request.value(QStringLiteral("record")).toObject();
            if (record.value(QStringLiteral("InstrumentID")).toString() == instrument
                && record.value(QStringLiteral("CombOffsetFlag")).toString() == offset)
                lots += record.value(QStringLiteral("VolumeTotalOriginal")).toInt();
        }
        return lots;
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

    std::unique_ptr<LocalPositionStrategyManager> engine;
    // The engine's steady clock (pacing and chasing): the real one unless a
    // test sets it before startEngine.
    std::function<qint64()> monotonicMs;
};
