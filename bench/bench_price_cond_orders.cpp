// Quotes per second through the price-conditional-order engine: each quote
// goes from the calling thread through the engine's queue to its own thread,
// which evaluates every working order of the instrument. The orders never
// fire (their base lies far below the price), so every quote costs a full
// evaluation of its instrument's orders: 1, 100 and 1,000 working orders on
// the quoted instrument, and 1,000 spread over 100 instruments whose quotes
// come in turn. Beside its figures each run reports its rate against the
// 1-order run of the same process (vs_one_order).
#include "db/LocalDBManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/DataDirectory.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

QString instrumentId(int n)
{
    return n == 0 ? QStringLiteral("rb2405") : QStringLiteral("rb24%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Stores the orders in one transaction of the bench's own connection, so
// that the engine loads them as at start-up; order n is of instrument
// n % instrumentCount.
void storeOrders(const QString &path, int count, int instrumentCount)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "insert into LocalPriceCond (ORDERID, CONDORDERSTATE, ACCOUNTID, ACCOUNTNAME, VALIDTYPE, TRADINGDAY, "
            "INSTRUMENTID, DIRECTION, OFFSET, ORDERCOUNT, CREATIONTIME, ISVALID, ORDERPRICETYPE, ORDERPRICE, "
            "CONDORDERPRICETYPE, SUMCOND, COMPARECOND, BASEPRICECOND, HEDGETYPE, priceTick, isStopLossProfit, "
            "maxPrice, moveStopLossPrice, stopLossProfitOrderID, id) "
            "values ('', 0, '1', '880001', 1, 20261214, ?, 49, 49, 1, '', 1, 53, 3500, 0, 1, 1, 100, 49, 0, 0, "
            "-1e9, -1e9, '', ?)"));
        for (int n = 1; n <= count; ++n) {
            query.addBindValue(instrumentId(n % instrumentCount));
            query.addBindValue(n);
            query.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

struct Engine {
    QTemporaryDir dir;
    MarketInstrumentManager instruments;
    MarketProductManager products;
    LOCTradeProcessManager tradeEngine;
    RiskSettingManager risk;
    TraderDataManager traders{&tradeEngine, &risk};
    std::atomic<int> initialised{0};
    std::unique_ptr<LocalPriceCondOrderManager> engine;

    Engine(int orders, int instrumentCount)
    {
        DataDirectory::setPath(dir.path());
        LocalDBManager::instance()->init();
        storeOrders(dir.filePath(QStringLiteral("client.sqlite")), orders, instrumentCount);
        QList<InstrumentModel> rebars;
        for (int n = 0; n < instrumentCount; ++n) {
            InstrumentModel rebar;
            rebar.instrumentID = instrumentId(n);
            rebar.productID = QStringLiteral("rb");
            rebar.productClass = QStringLiteral("1");
            rebar.priceTick = 1.0;
            rebars.append(rebar);
        }
        instruments.setInstruments(rebars);
        LocalPriceCondOrderManager::Services services;
        services.instruments = &instruments;
        services.products = &products;
        services.traders = &traders;
        services.tradeEngine = &tradeEngine;
        services.registrar = [](IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                MarketManager::RegistCallback) { return true; };
        services.tradingDay = [] { return QStringLiteral("20261214"); };
        services.insert = [](const QString &, const QString &, LOCTradeDirectionType, LOCTradeOffsetType, double,
                             int, int, LOCTradeOrderPriceType, LOCTradeHedgeType, LOCTradeCommandCallback) {};
        services.cancel = [](const QString &, const QString &, LOCTradeCommandCallback) {};
        services.loggedIn = [] { return true; };
        engine = std::make_unique<LocalPriceCondOrderManager>(services);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalInitTableWidget, engine.get(),
                         [this](QList<LocalPriceCondOrderModel> list) { initialised = list.size(); },
                         Qt::DirectConnection);
        engine->init();
        engine->startPriceCondOrderThread();
        while (initialised.load() != orders)
            QThread::yieldCurrentThread();
    }

    ~Engine()
    {
        engine.reset();
        DataDirectory::setPath(QString());
    }

    // Every quote queued so far has been evaluated.
    void drain() { QMetaObject::invokeMethod(engine.get(), [] {}, Qt::BlockingQueuedConnection); }
};

// Quotes per second of the 1-order run, which runs first.
double oneOrderRate = 0.0;

// Arguments: working orders, instruments they spread over.
void BM_QuotesThroughPriceCondEngine(benchmark::State &state)
{
    const int orders = static_cast<int>(state.range(0));
    const int instrumentCount = static_cast<int>(state.range(1));
    Engine engine(orders, instrumentCount);
    QVector<InstrumentQuoteModel> quotes;
    for (int n = 0; n < instrumentCount; ++n) {
        InstrumentQuoteModel quote;
        quote.instrumentID = instrumentId(n);
        quote.bidPrice1 = 3499;
        quote.askPrice1 = 3501;
        quotes.append(quote);
    }
    constexpr int batch = 1000;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < batch; ++n) {
            InstrumentQuoteModel &quote = quotes[n % instrumentCount];
            quote.lastPrice = 3500.0f + float(n % 7);
            engine.engine->onSimpleQuotePushed(quote);
        }
        engine.drain();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.SetItemsProcessed(state.iterations() * batch);
    const double rate = double(state.iterations()) * batch / std::chrono::duration<double>(spent).count();
    if (orders == 1)
        oneOrderRate = rate;
    if (oneOrderRate > 0.0)
        state.counters["vs_one_order"] = rate / oneOrderRate;
}
BENCHMARK(BM_QuotesThroughPriceCondEngine)
    ->Args({1, 1})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({1000, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
