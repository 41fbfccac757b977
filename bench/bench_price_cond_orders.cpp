// Quotes per second through the price-conditional-order engine: each quote
// goes from the calling thread through the engine's queue to its own thread,
// which evaluates every working order of the instrument. The orders never
// fire (their base lies far below the price), so every quote costs a full
// evaluation of its instrument's orders: 1, 100 and 1,000 working orders on
// the quoted instrument, and 1,000 spread over 100 instruments whose quotes
// come in turn. Beside its figures each run reports its rate against the
// 1-order run of the same process (vs_one_order).
//
// Then the time of one quote through the engine with one working order,
// from its push until the engine has evaluated it; and one quote that
// crosses the trigger of 100 working orders on one instrument (all of them,
// and 100 among 1,000): each is marked in flight, sent, answered by the
// trade engine and settled by the broker's return (100 among 100, 1,000 and
// 10,000 working: a fired order should cost the same however many work).
// That one reports its time per fired order against the one quote
// (vs_one_quote) and how long after the first order the 100th left
// (last_after_first_ms).
//
// Every engine is timed as a trader meets it: idle after its load (each
// order's quote registration made) and with its first quote taken, which
// builds its trigger index; in the client that quote is the snapshot its
// registration asks for. What loading costs is not a quote's.
//
// Instructions, repeatable on a busy machine: callgrind counting what the
// engine's thread runs (its inbox) inside the timed regions only,
//
//   valgrind --tool=callgrind --collect-atstart=no
//       --toggle-collect='PostedCalls::runPosted()'
//       --zero-before='*timedRegionBegins*' --dump-before='*timedRegionEnds*'
//       build/bench/bench_price_cond_orders --benchmark_filter='BM_QuoteCrossing.*/10000'
//
// writes one profile per timed region (its "totals" line).
#include "db/LocalDBManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "util/DataDirectory.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// Where a timed region begins and ends: out of line, and each its own code
// (the linker folds identical functions), so that callgrind can zero its
// counts at the one and write them at the other.
[[gnu::noinline]] void timedRegionBegins()
{
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void timedRegionEnds()
{
    asm volatile("nop" ::: "memory");
}

QString instrumentId(int n)
{
    return n == 0 ? QStringLiteral("rb2405") : QStringLiteral("rb24%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Stores the orders in one transaction of the bench's own connection, so
// that the engine loads them as at start-up; order n is of instrument
// n % instrumentCount. Every crossEvery-th order (none for 0) fires at a
// last price of 3400 or below, the others wait for 100 or below.
void storeOrders(const QString &path, int count, int instrumentCount, int crossEvery)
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
            "values ('', 0, '1', '880001', 1, 20261214, ?, 49, 49, 1, '', 1, 53, 3500, 0, 1, 1, ?, 49, 0, 0, "
            "-1e9, -1e9, '', ?)"));
        for (int n = 1; n <= count; ++n) {
            query.addBindValue(instrumentId(n % instrumentCount));
            query.addBindValue(crossEvery > 0 && n % crossEvery == 0 ? 3400.0 : 100.0);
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
    std::atomic<int> registered{0};
    // The orders sent, and when (steady clock), in the order sent.
    std::mutex sentMutex;
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> sent;
    std::atomic<int> sentCount{0};
    std::unique_ptr<LocalPriceCondOrderManager> engine;

    Engine(int orders, int instrumentCount, int crossEvery = 0)
    {
        DataDirectory::setPath(dir.path());
        LocalDBManager::instance()->init();
        storeOrders(dir.filePath(QStringLiteral("client.sqlite")), orders, instrumentCount, crossEvery);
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
        ProductModel rb;
        rb.productID = QStringLiteral("rb");
        rb.tick = 1.0f;
        rb.valid = true;
        products.setProducts({rb});
        products.setProductTradeStatus(QStringLiteral("rb"), 2);
        AccountModel account;
        account.id = 1;
        account.accountName = QStringLiteral("880001");
        traders.addAccount(account);
        traders.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
        LocalPriceCondOrderManager::Services services;
        services.instruments = &instruments;
        services.products = &products;
        services.traders = &traders;
        services.tradeEngine = &tradeEngine;
        services.registrar = [this](IQuoteDataListener *, QuoteRegistType type, bool, QStringList,
                                    MarketManager::RegistCallback) {
            if (type == QuoteRegistType_Simple)
                ++registered;
            return true;
        };
        services.tradingDay = [] { return QStringLiteral("20261214"); };
        services.brokerDay = [](const QString &) { return 20261214; };
        // The trade engine takes every request at once, as a running unit
        // does.
        services.insert = [this](const QString &, const QString &, LOCTradeDirectionType, LOCTradeOffsetType,
                                 double, int, int orderRef, LOCTradeOrderPriceType, LOCTradeHedgeType,
                                 LOCTradeCommandCallback callback) {
            {
                std::lock_guard<std::mutex> lock(sentMutex);
                sent.emplace_back(orderRef, std::chrono::steady_clock::now());
            }
            LOCTradeCommandBase command;
            command.result = 0;
            callback(&command);
            ++sentCount;
        };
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
        // Loading asks for a registration of each order's instrument, one
        // task each, after the list is shown.
        while (registered.load() < orders)
            QThread::yieldCurrentThread();
        // Fires nothing: every order waits for a last price of 3400 or
        // below.
        InstrumentQuoteModel first;
        first.instrumentID = instrumentId(0);
        first.lastPrice = 3500.0f;
        first.bidPrice1 = 3499.0f;
        first.askPrice1 = 3501.0f;
        engine->onSimpleQuotePushed(first);
        drain();
    }

    ~Engine()
    {
        engine.reset();
        DataDirectory::setPath(QString());
    }

    // Every quote queued so far has been evaluated.
    void drain() { QMetaObject::invokeMethod(engine.get(), [] {}, Qt::BlockingQueuedConnection); }

    // The broker took every order sent: its return, numbered by the
    // exchange, as the trading unit reports it.
    void brokerTakesAll()
    {
        std::vector<std::pair<int, std::chrono::steady_clock::time_point>> orders;
        {
            std::lock_guard<std::mutex> lock(sentMutex);
            orders = sent;
        }
        for (const auto &order : orders) {
            LOCOrderModel taken;
            taken.orderKey = QStringLiteral("1|1|%1").arg(order.first);
            taken.instrumentId = instrumentId(0);
            taken.direction = LOCTradeDirectionType_Sell;
            taken.offset = LOCTradeOffsetType_Close;
            taken.volume = 1;
            taken.orderRef = order.first;
            taken.orderSysId = QStringLiteral("  %1").arg(order.first);
            taken.status = LOCTradeOrderStatusType_NoTrade;
            emit tradeEngine.signalLOCTraderOrderUpdate(QStringLiteral("1"), taken, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        }
    }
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
        timedRegionBegins();
        for (int n = 0; n < batch; ++n) {
            InstrumentQuoteModel &quote = quotes[n % instrumentCount];
            quote.lastPrice = 3500.0f + float(n % 7);
            engine.engine->onSimpleQuotePushed(quote);
        }
        engine.drain();
        timedRegionEnds();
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

// Seconds of one quote through the engine with one order, which runs first.
double oneQuoteSeconds = 0.0;

void BM_OneQuoteThroughPriceCondEngine(benchmark::State &state)
{
    Engine engine(1, 1);
    InstrumentQuoteModel quote;
    quote.instrumentID = instrumentId(0);
    quote.bidPrice1 = 3499;
    quote.askPrice1 = 3501;
    int n = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        timedRegionBegins();
        quote.lastPrice = 3500.0f + float(++n % 7);
        engine.engine->onSimpleQuotePushed(quote);
        engine.drain();
        timedRegionEnds();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.SetItemsProcessed(state.iterations());
    oneQuoteSeconds = std::chrono::duration<double>(spent).count() / double(state.iterations());
}
BENCHMARK(BM_OneQuoteThroughPriceCondEngine)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Arguments: working orders on the instrument, of which 100 fire on the
// quote. Each iteration starts a fresh engine (not timed) and times the
// quote from its push until every fired order was sent, answered and
// settled by the broker's return.
void BM_QuoteCrossingPriceCondOrders(benchmark::State &state)
{
    const int orders = static_cast<int>(state.range(0));
    constexpr int fired = 100;
    double lastAfterFirst = 0.0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(orders, 1, orders / fired);
        InstrumentQuoteModel quote;
        quote.instrumentID = instrumentId(0);
        quote.lastPrice = 3300.0f;
        quote.bidPrice1 = 3299.0f;
        quote.askPrice1 = 3301.0f;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        timedRegionBegins();
        engine->engine->onSimpleQuotePushed(quote);
        while (engine->sentCount.load() < fired)
            QThread::yieldCurrentThread();
        engine->brokerTakesAll();
        for (int round = 0; round < 3; ++round)
            engine->drain();
        timedRegionEnds();
        const auto end = std::chrono::steady_clock::now();
        spent += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        if (engine->sentCount.load() != fired)
            state.SkipWithError("not every crossed order fired once");
        lastAfterFirst += std::chrono::duration<double, std::milli>(engine->sent.back().second
                                                                    - engine->sent.front().second)
                              .count();
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fired);
    const double perFired = std::chrono::duration<double>(spent).count() / double(state.iterations()) / fired;
    if (oneQuoteSeconds > 0.0)
        state.counters["vs_one_quote"] = perFired / oneQuoteSeconds;
    state.counters["last_after_first_ms"] = lastAfterFirst / double(state.iterations());
}
BENCHMARK(BM_QuoteCrossingPriceCondOrders)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
