// Quotes per second through the roll-over engine: each quote goes from the
// calling thread through the engine's inbox to its own thread, which weighs
// the basis of the running roll-overs by basis on the quoted contract. The
// basis never reaches the one entrusted, so every quote costs a full look at
// each of them. One roll-over, and 1,000 spread over 100 pairs of contracts
// (10 on the quoted one): the second reports its rate against the first's.
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Builds a roll-over engine on stubbed services and measures how fast it works through pushed
// quotes. Engine lists the contracts, readies one account, adds the roll-overs and seeds a price
// for both legs of each pair. The benchmark then pushes quotes for the near contract of pair 0
// only and waits for the engine's thread to catch up before it stops its clock. The contract names
// come from the pair number: pair 0 is rb2405 and rb2409, pair 1 is rb2505 and rb2509, so the two
// legs never share a name. The single roll-over has to run first, as its rate is kept in a global
// for the larger case.
QString near(int pair)
{
    return QStringLiteral("rb%1").arg(2405 + pair * 100);
}

QString far(int pair)
{
    return QStringLiteral("rb%1").arg(2409 + pair * 100);
}

InstrumentQuoteModel quoteOf(const QString &instrument, float price)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = instrument;
    quote.lastPrice = price;
    quote.bidPrice1 = price;
    quote.askPrice1 = price + 1;
    return quote;
}

// The order of the members matters: traders is built from the addresses of tradeEngine and risk,
// and the engine gets pointers to the managers above it, so it is declared last and goes first.
struct Engine {
    MarketInstrumentManager instruments;
    MarketProductManager products;
    LOCTradeProcessManager tradeEngine;
    RiskSettingManager risk;
    TraderDataManager traders{&tradeEngine, &risk};
    std::unique_ptr<LocalPositionStrategyManager> engine;

    Engine(int rollOvers, int pairs)
    {
        QList<InstrumentModel> listed;
        // Both legs of each pair are listed before any roll-over names them: 100 pairs give 200
        // instruments.
        for (int pair = 0; pair < pairs; ++pair) {
            for (const QString &id : {near(pair), far(pair)}) {
                InstrumentModel rebar;
                rebar.instrumentID = id;
                rebar.productID = QStringLiteral("rb");
                rebar.productClass = QStringLiteral("1");
                rebar.exchange = QStringLiteral("SHFE");
                rebar.priceTick = 1.0;
                listed.append(rebar);
            }
        }
        instruments.setInstruments(listed);
        ProductModel product;
        product.productID = QStringLiteral("rb");
        product.valid = true;
        products.setProducts({product});
        products.setProductTradeStatus(QStringLiteral("rb"), 2);
        AccountModel account;
        account.id = 1;
        account.accountName = QStringLiteral("880001");
        traders.addAccount(account);
        traders.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);

        LocalPositionStrategyManager::Services services;
        services.traderData = &traders;
        services.tradeEngine = &tradeEngine;
        services.instruments = &instruments;
        services.products = &products;
        // Accepts each registration without subscribing to anything, since the quotes are pushed
        // by hand through onSimpleQuotePushed.
        services.registrar = [](IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback) {
            return true;
        };
        // Orders and cancels end here and their callbacks are never called, so no trading cost
        // enters the figures.
        services.insert = [](const QString &, const QString &, LOCTradeDirectionType, LOCTradeOffsetType, double,
                             int, int, LOCTradeOrderPriceType, LOCTradeHedgeType, LOCTradeCommandCallback) {};
        services.cancel = [](const QString &, const QString &, LOCTradeCommandCallback) {};
        engine = std::make_unique<LocalPositionStrategyManager>(services);
        engine->init();
        for (int n = 0; n < rollOvers; ++n) {
            PositionStrategyModel model;
            model.closeTradeId = model.openTradeId = QStringLiteral("1");
            model.closeAccountName = model.openAccountName = account.accountName;
            // The remainder spreads the roll-overs evenly: with 1,000 over 100 pairs, n = 0, 100,
            // ..., 900 all land on pair 0.
            model.closeInstrumentId = near(n % pairs);
            model.openInstrumentId = far(n % pairs);
            model.direction = LOCTradeDirectionType_Buy;
            model.volume = 1;
            model.rollType = 1;
            model.nearToFar = true;
            // The seeded legs lie 50 apart (3900 and 3950) and the pushed prices move by at most
            // 6, so a basis of 1e6 stays out of reach and the roll-overs keep running.
            model.basisOrInterval = 1e6;
            model.maxVolumePerOrder = 1;
            engine->addPositionStrategy(model);
        }
        // A basis needs a price for both legs, and the timed loop never quotes a far contract, so
        // its price has to come from here. The drain afterwards keeps these quotes out of the
        // first measured batch.
        for (int pair = 0; pair < pairs; ++pair) {
            engine->onSimpleQuotePushed(quoteOf(near(pair), 3900));
            engine->onSimpleQuotePushed(quoteOf(far(pair), 3950));
        }
        drain();
    }

    ~Engine() { engine.reset(); }

    // Every quote queued so far has been weighed.
    void drain()
    {
        engine->runOnEngine([] {});
    }
};

// Quotes per second of the single roll-over, the measure of the others.
double singleRate = 0.0;

// The library may call this several times while it settles on an iteration count; each call builds
// a new Engine, and the last call with one roll-over leaves the rate that the larger case is
// divided by.
void BM_QuotesThroughRollOverEngine(benchmark::State &state)
{
    const int rollOvers = static_cast<int>(state.range(0));
    Engine engine(rollOvers, rollOvers == 1 ? 1 : 100);
    InstrumentQuoteModel quote = quoteOf(near(0), 3900);
    constexpr int batch = 1000;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < batch; ++n) {
            // Only the last price moves, from 3900 to 3906 and round again. A batch ends on 3905
            // (999 % 7 = 5) and the next starts on 3900, so no two quotes in a row are equal.
            quote.lastPrice = 3900.0f + float(n % 7);
            engine.engine->onSimpleQuotePushed(quote);
        }
        // Inside the timed span on purpose: without it the clock would cover only the queuing, not
        // the weighing on the engine's thread.
        engine.drain();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    // For example, 20 iterations in 0.04 s are 20,000 quotes, or 500,000 per second. If a filter
    // leaves out the single case, singleRate stays 0 and no ratio is reported.
    const double rate = seconds > 0.0 ? double(state.iterations()) * batch / seconds : 0.0;
    if (rollOvers == 1)
        singleRate = rate;
    else if (singleRate > 0.0)
        state.counters["rate_vs_one"] = rate / singleRate;
}
// Real time is used because the weighing runs on another thread, which the calling thread's CPU
// time would miss.
BENCHMARK(BM_QuotesThroughRollOverEngine)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
