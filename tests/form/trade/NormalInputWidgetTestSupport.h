#pragma once

#include "form/trade/NormalInputWidget.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "message/market/MarketRegistNoImplMessage.h"
#include "util/PooledTask.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>

// Stands for the market-data manager's registration and snapshot calls of an
// order-entry widget: records each call in order (on the pool thread), can
// hold the calls at a gate, and answers snapshots from a table.
class RecordingMarketCalls
{
public:
    // The calls the pool still runs end before the recorder goes, as they
    // end before the manager it stands for goes; a gate left closed opens.
    ~RecordingMarketCalls()
    {
        setOpen(true);
        PooledTask::waitForDone();
    }

    OrderEntryContext::Regist regist()
    {
        return [this](IQuoteDataListener *, QuoteRegistType type, bool, const QStringList &ids,
                      MarketManager::RegistCallback callback) {
            std::unique_lock<std::mutex> locker(lock);
            gate.wait(locker, [this] { return open; });
            calls.append(QStringLiteral("%1 %2").arg(type == QuoteRegistType_Simple ? "+" : "-", ids.join(',')));
            locker.unlock();
            MarketRegistNoImplMessage reply(0);
            callback(&reply);
            return true;
        };
    }

    OrderEntryContext::Snapshot snapshot()
    {
        return [this](const QString &id) -> std::optional<InstrumentQuoteModel> {
            std::lock_guard<std::mutex> locker(lock);
            calls.append(QStringLiteral("snapshot %1").arg(id));
            if (!quotes.contains(id))
                return std::nullopt;
            return quotes.value(id);
        };
    }

    QStringList takeCalls()
    {
        std::lock_guard<std::mutex> locker(lock);
        QStringList taken = calls;
        calls.clear();
        return taken;
    }

    void setOpen(bool value)
    {
        {
            std::lock_guard<std::mutex> locker(lock);
            open = value;
        }
        gate.notify_all();
    }

    QMap<QString, InstrumentQuoteModel> quotes;

private:
    std::mutex lock;
    std::condition_variable gate;
    bool open = true;
    QStringList calls;
};

// Reference data of a few instruments: rb (tick 1, multiple 10), au (tick
// 0.02), an option.
inline void fillReferenceData(MarketInstrumentManager &instruments, MarketProductManager &products)
{
    const auto instrument = [](const char *id, const char *product, const char *productClass, double tick,
                               int multiple) {
        InstrumentModel model;
        model.instrumentID = id;
        model.productID = product;
        model.exchange = "SHFE";
        model.productClass = productClass;
        model.priceTick = tick;
        model.volumeMultiple = multiple;
        return model;
    };
    instruments.setInstruments({instrument("rb2410", "rb", "1", 1, 10), instrument("rb2501", "rb", "1", 1, 10),
                                instrument("au2412", "au", "1", 0.02, 1000),
                                instrument("rb2410C3500", "rb_o", "2", 0.5, 10)});
    const auto product = [](const char *id, const char *name, float tick, int decimals) {
        ProductModel model;
        model.exchange = "SHFE";
        model.productID = id;
        model.name = name;
        model.tick = tick;
        model.tickDecimals = quint8(decimals);
        model.valid = true;
        return model;
    };
    products.setProducts({product("rb", "螺纹钢", 1, 0), product("au", "黄金", 0.02f, 2),
                          product("rb_o", "螺纹钢期权", 0.5f, 1)});
}

// The rebar product of the simulated front's instruments (tick 1).
inline ProductModel rebarProduct()
{
    ProductModel rb;
    rb.exchange = "SHFE";
    rb.productID = "rb";
    rb.name = "螺纹钢";
    rb.tick = 1;
    rb.valid = true;
    return rb;
}

inline InstrumentQuoteModel testQuote(const QString &id, float bid, float ask, float last)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = id;
    quote.bidPrice1 = bid;
    quote.askPrice1 = ask;
    quote.lastPrice = last;
    quote.upperLimitPrice = last * 1.1f;
    quote.lowerLimitPrice = last * 0.9f;
    quote.bidVolume1 = 7;
    quote.askVolume1 = 9;
    return quote;
}
