#pragma once

#include "CondOrderFixture.h"
#include "MarketThreadQuote.h"
#include "PriceCondEngineFixture.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/RollOverAdding.h"

#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The roll-over engine on its own thread in the conditional-order world
// (accounts "1" acc1 and "2" acc2; rb on SHFE, m on DCE, each with a near and
// a far contract), its orders going to a fake order port, its quote
// registrations recorded, its clocks in the test's hands. The tick is
// driven by the test; quotes come from a third thread; orders, errors and
// fills reach it through the trader data's own intake, as from the trade
// engine.
class RollOverFixture : public CondOrderFixture
{
protected:
    struct Registration
    {
        QStringList added;
        QStringList removed;
    };

    void SetUp() override
    {
        CondOrderFixture::SetUp();
        qRegisterMetaType<PositionStrategyModel>("PositionStrategyModel");
        instruments.setInstruments({instrument("rb2405", "rb", "SHFE", 1.0), instrument("rb2409", "rb", "SHFE", 1.0),
                                    instrument("m2405", "m", "DCE", 1.0), instrument("m2409", "m", "DCE", 1.0),
                                    instrument("zz2405", "zz", "DCE", 1.0)});
        LocalPositionStrategyManager::Services given;
        static_cast<CondOrderManagers &>(given) = managers();
        given.registrar = [this](IQuoteDataListener *, QStringList added, QStringList removed,
                                 MarketManager::RegistCallback) {
            std::lock_guard<std::mutex> lock(mutex);
            registrations.push_back({added, removed});
            return true;
        };
        given.insert = port.insert();
        given.cancel = port.cancel();
        given.timeOfDay = [this] { return QTime::fromMSecsSinceStartOfDay(timeOfDayMs.load()); };
        given.monotonicMs = [this] { return monotonicMs.load(); };
        given.brokerDay = [this](const QString &) { return tradingDay.load(); };
        engine = std::make_unique<LocalPositionStrategyManager>(given);
        QObject::connect(engine.get(), &LocalPositionStrategyManager::signalAddTableWidget, engine.get(),
                         [this](PositionStrategyModel model) { keep(added, model); }, Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPositionStrategyManager::signalUpdateTableWidget, engine.get(),
                         [this](PositionStrategyModel model) { keep(updated, model); }, Qt::DirectConnection);
        engine->init();
    }

    void TearDown() override
    {
        engine.reset();
        CondOrderFixture::TearDown();
    }

    // A direct roll-over of a long m2405 position of acc1 into m2409 (near
    // to far), 10 lots, slices of 3 without interval, chased 2 ticks up to
    // twice.
    static PositionStrategyModel direct(int volume = 10, int slice = 3, int interval = 0)
    {
        PositionStrategyModel model;
        model.closeTradeId = QStringLiteral("1");
        model.closeAccountName = QStringLiteral("acc1");
        model.closeInstrumentId = QStringLiteral("m2405");
        model.openTradeId = QStringLiteral("1");
        model.openAccountName = QStringLiteral("acc1");
        model.openInstrumentId = QStringLiteral("m2409");
        model.direction = LOCTradeDirectionType_Buy;
        model.volume = volume;
        model.rollType = 0;
        model.nearToFar = true;
        model.basisOrInterval = interval;
        model.basisOrIntervalInt = interval;
        model.maxVolumePerOrder = slice;
        model.chaseOverTicks = 2;
        model.maxChaseCount = 2;
        return model;
    }

    static PositionStrategyModel byBasis(double basis, char direction = '0', bool nearToFar = true, int volume = 1)
    {
        PositionStrategyModel model = direct(volume, volume);
        model.rollType = 1;
        model.basisOrInterval = basis;
        model.basisOrIntervalInt = int(basis);
        model.direction = LOCTradeDirectionType(direction);
        model.nearToFar = nearToFar;
        if (!nearToFar)
            std::swap(model.closeInstrumentId, model.openInstrumentId);
        return model;
    }

    // Adds through the dialog's signal; the caller's record comes back filled,
    // and the engine has run what the adding queued (its quote registration).
    PositionStrategyModel add(PositionStrategyModel model)
    {
        model = addedRollOver(*engine, model);
        drain();
        return model;
    }

    void onEngine(const std::function<void()> &work) { engine->runOnEngine(work); }

    // Lets the engine finish what is queued, and what that queued in turn.
    void drain()
    {
        for (int round = 0; round < 3; ++round)
            onEngine([] {});
    }

    void tick()
    {
        onEngine([this] { engine->onTick(); });
        drain();
    }

    void pause(int id, bool paused)
    {
        emit engine->signalUpdatePositionStrategy(id, paused);
        drain();
    }

    void remove(int id)
    {
        emit engine->signalDeletePositionStrategy(id);
        drain();
    }

    // A quote from the market-data thread.
    void push(const char *instrument, float last, float bid, float ask)
    {
        pushFromMarketThread(engine.get(), simpleQuote(instrument, last, bid, ask));
        drain();
    }

    // Quotes of both m contracts: near 3000/3001, far 2980/2981.
    void quoteBoth()
    {
        push("m2405", 3000, 3000, 3001);
        push("m2409", 2980, 2980, 2981);
    }

    PositionStrategyModel model(int id)
    {
        PositionStrategyModel copy;
        onEngine([&] {
            for (const PositionStrategyModel &m : engine->positionStrategies()) {
                if (m.id == id)
                    copy = m;
            }
        });
        return copy;
    }

    std::vector<FakeOrderPort::Request> inserts() { return port.inserts(); }

    std::vector<FakeOrderPort::Request> cancels()
    {
        std::vector<FakeOrderPort::Request> result;
        for (const FakeOrderPort::Request &request : port.snapshot()) {
            if (request.cancel)
                result.push_back(request);
        }
        return result;
    }

    static QString keyOf(const FakeOrderPort::Request &sent) { return QStringLiteral("k%1").arg(sent.orderRef); }

    static LOCOrderModel orderOf(const FakeOrderPort::Request &sent)
    {
        LOCOrderModel order;
        order.orderKey = keyOf(sent);
        order.orderRef = sent.orderRef;
        order.instrumentId = sent.target;
        order.direction = sent.direction;
        order.offset = sent.offset;
        order.limitPrice = sent.price;
        order.volume = sent.volume;
        order.volumeRemaining = sent.volume;
        order.status = LOCTradeOrderStatusType_NoTrade;
        return order;
    }

    // The trade engine reports the sent order as new and working, once.
    void accepted(const FakeOrderPort::Request &sent)
    {
        if (acceptedKeys.contains(keyOf(sent)))
            return;
        acceptedKeys.insert(keyOf(sent));
        traderData.slotLOCTraderOrderUpdate(sent.tradeId, orderOf(sent), ORDER_MODEL_CHANGE_TYPE_ADD);
    }

    // The accepted order changes to that status after traded lots.
    void update(const FakeOrderPort::Request &sent, LOCTradeOrderStatusType status, int traded)
    {
        LOCOrderModel order = orderOf(sent);
        order.status = status;
        order.volumeTraded = traded;
        order.volumeRemaining = sent.volume - traded;
        traderData.slotLOCTraderOrderUpdate(sent.tradeId, order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
    }

    void finished(const FakeOrderPort::Request &sent, LOCTradeOrderStatusType status, int traded)
    {
        accepted(sent);
        update(sent, status, traded);
    }

    void filled(const FakeOrderPort::Request &sent) { finished(sent, LOCTradeOrderStatusType_AllTraded, sent.volume); }

    void fill(const FakeOrderPort::Request &sent, const char *fillId, double price, int volume)
    {
        LOCTradeModel trade;
        trade.tradeIdOfFill = QString::fromLatin1(fillId);
        trade.orderKey = keyOf(sent);
        trade.instrumentId = sent.target;
        trade.direction = sent.direction;
        trade.offset = sent.offset;
        trade.price = price;
        trade.volume = volume;
        traderData.slotLOCTraderTrade(sent.tradeId, trade);
    }

    std::vector<Registration> registered()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return registrations;
    }

    std::vector<PositionStrategyModel> updates()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return updated;
    }

    std::vector<PositionStrategyModel> additions()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return added;
    }

    void keep(std::vector<PositionStrategyModel> &list, const PositionStrategyModel &model)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(model);
    }

    FakeOrderPort port;
    QSet<QString> acceptedKeys;
    std::atomic<int> timeOfDayMs{10 * 3600 * 1000};
    std::atomic<qint64> monotonicMs{100000};
    // The trading day the broker gives the accounts' logins.
    std::atomic<int> tradingDay{20240103};
    std::unique_ptr<LocalPositionStrategyManager> engine;

    std::mutex mutex;
    std::vector<Registration> registrations;
    std::vector<PositionStrategyModel> added;
    std::vector<PositionStrategyModel> updated;
};
