// Quote table model: the cost of one pushed quote reaching a 30-row window,
// and of installing a category of 5,000 instruments.
#include "form/market/QuoteTableModel.h"

#include "NullRegistrar.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// The number is zero-padded to five digits, so ids are distinct and sort as text in list order:
// 5,000 instruments run from i00000 to i04999.
QList<InstrumentModel> instruments(int count)
{
    QList<InstrumentModel> list;
    for (int i = 0; i < count; ++i) {
        InstrumentModel instrument;
        instrument.instrumentID = QStringLiteral("i%1").arg(i, 5, 10, QLatin1Char('0'));
        instrument.instrumentName = QStringLiteral("合约") + instrument.instrumentID;
        instrument.expireDate = QStringLiteral("20270115");
        list.append(instrument);
    }
    return list;
}

// Answers with no pairs whatever is asked, so the figures contain no snapshot work.
QuoteSnapshotFetcher::Pairs noSnapshots(const QStringList &, const QStringList &)
{
    return {};
}

void BM_QuotePushIntoVisibleWindow(benchmark::State &state)
{
    QuoteTableModel model(nullptr, std::make_shared<NullRegistrar>(), &noSnapshots);
    model.ReceiverChange(30);
    const QList<InstrumentModel> list = instruments(200);
    model.setInstrumentList(list, false);
    model.DoNeedupdateViewData();
    QList<InstrumentQuoteModel> quotes;
    for (int i = 0; i < 30; ++i) {
        InstrumentQuoteModel quote;
        quote.instrumentID = list.at(i).instrumentID;
        quote.preSettlementPrice = 3500;
        quote.openInterest = 1000;
        quote.preOpenInterest = 990;
        quote.volume = 10;
        quote.turnover = 1.5e8;
        quotes.append(quote);
    }
    float price = 3400;
    int next = 0;
    // Each iteration pushes one quote, taking the 30 rows in turn.
    for (auto _ : state) {
        InstrumentQuoteModel &quote = quotes[next];
        quote.lastPrice = quote.bidPrice1 = quote.askPrice1 = price;
        model.onSimpleQuoteChanged(quote);
        next = (next + 1) % quotes.size();
        // The price runs from 3400 to 3601 and starts over, 202 values in all. A row's turn comes
        // every 30 pushes, so its price differs from its last one, by +30 or, across the restart,
        // by -172.
        price = price > 3600 ? 3400 : price + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuotePushIntoVisibleWindow);

void BM_SetInstrumentList5000(benchmark::State &state)
{
    QuoteTableModel model(nullptr, std::make_shared<NullRegistrar>(), &noSnapshots);
    const QList<InstrumentModel> list = instruments(5000);
    // Only the first iteration fills an empty model; later ones install the same list over itself.
    for (auto _ : state)
        model.setInstrumentList(list, false);
    // Counts instruments, not calls: 5,000 per iteration.
    state.SetItemsProcessed(state.iterations() * list.size());
}
BENCHMARK(BM_SetInstrumentList5000);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, which loads its platform plugin when constructed; it replaces
    // a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
