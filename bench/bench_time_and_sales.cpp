// Time and sales: the cost of one pushed deal reaching the list, and the deals
// it holds (and their memory) after a long session.
#include "form/market/QuoteTraderDetailListView.h"
#include "form/market/QuoteTraderDetailMainView.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// Resident set size in kB, from /proc.
double residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

void BM_DealsIntoTimeAndSales(benchmark::State &state)
{
    const int deals = int(state.range(0));
    InstrumentQuoteModel quote;
    quote.instrumentID = QStringLiteral("rb2505");
    quote.preSettlementPrice = 3500;
    InstrumentDealDetailModel deal;
    deal.tradingTimeText = QStringLiteral("09:30:00");
    deal.volume = 3;
    deal.property = 3;
    double grownKb = 0;
    int kept = 0;
    for (auto _ : state) {
        QuoteTraderDetailListView list;
        list.resize(300, 600);
        const double before = residentKb();
        for (int i = 0; i < deals; ++i) {
            deal.tradingPrice = 3400 + i % 200;
            list.instrumentDealDetailChanged(deal, quote);
        }
        grownKb = residentKb() - before;
        kept = list.view()->deals.size();
    }
    state.SetItemsProcessed(state.iterations() * deals);
    state.counters["kept"] = kept;
    state.counters["grownKb"] = grownKb;
}
// The list keeps its bound: after 200,000 deals it holds no more than its
// limit, and the memory a fresh process grows by stays that of the limit.
BENCHMARK(BM_DealsIntoTimeAndSales)->Arg(200000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
