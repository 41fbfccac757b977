// Chart windows: the GUI-thread cost of one pushed quote with nine chart
// windows open on the instrument, each merging it into its K-line and
// time-share lists and repainting its visible chart.
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "manager/trade/TraderDataManager.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"
#include "quotedisplay/QdTimeScale.h"

#include "NullRegistrar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using QuoteDisplay::QdBarType;
using QuoteDisplay::QdExchangeTime;

const QDate kDay(2026, 12, 14);

// Day sessions and a day of bars, as the loads would leave them.
void fill(QdDisplayManagerWidget &window)
{
    auto &scale = *window.sharedTimeScale();
    scale.addSegments({{QdExchangeTime::dateTime(kDay, QTime(9, 0)), QdExchangeTime::dateTime(kDay, QTime(11, 30)),
                        20261214},
                       {QdExchangeTime::dateTime(kDay, QTime(13, 30)), QdExchangeTime::dateTime(kDay, QTime(15, 0)),
                        20261214}});
    for (int minute = 0; minute < 150; ++minute) {
        QdBarType bar;
        bar.startTime = QdExchangeTime::dateTime(kDay, QTime(9, 0)).addSecs(60 * minute);
        bar.endTime = bar.startTime.addSecs(60);
        bar.open = bar.high = bar.low = bar.close = 3500 + minute % 7;
        bar.volume = 10;
        bar.average = 3500;
        bar.turnover = 35000;
        window.trendList()->UpdateBar(bar);
        if (minute % 5 == 0) {
            bar.endTime = bar.startTime.addSecs(300);
            window.kLineList()->UpdateBar(bar);
        }
    }
    window.kLineChart()->setViewRange(QdExchangeTime::dateTime(kDay, QTime(9, 0)),
                                      QdExchangeTime::dateTime(kDay, QTime(11, 30)));
    window.kLineChart()->updateData();
}

void BM_QuotePushIntoNineChartWindows(benchmark::State &state)
{
    TraderDataManager traders;
    auto registrar = std::make_shared<NullRegistrar>();
    // An address nothing listens on: the day loads fail at once.
    auto source = std::make_shared<QdChartDataSource>([](bool) { return 0; });
    std::vector<std::unique_ptr<QdDisplayManagerWidget>> windows;
    InstrumentModel instrument;
    instrument.instrumentID = QStringLiteral("rb2705");
    for (int i = 0; i < 9; ++i) {
        windows.push_back(std::make_unique<QdDisplayManagerWidget>(
            nullptr, QdDisplayManagerWidget::Services{registrar, source, &traders}));
        windows.back()->resize(800, 600);
        windows.back()->SetInstrument(instrument, 5, 2, false);
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    for (auto &window : windows)
        fill(*window);

    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    InstrumentQuoteModel quote;
    quote.instrumentID = instrument.instrumentID;
    quote.date = QStringLiteral("20261214");
    quote.volume = 1000;
    quote.openInterest = 5000;
    const bool repaint = state.range(0) != 0;
    int second = 0;
    for (auto _ : state) {
        // Quotes move through the morning, so bars are both updated and added.
        const int t = 9 * 3600 + (second++ % (150 * 60));
        quote.updateTime = (t / 3600) * 10000 + (t / 60 % 60) * 100 + t % 60;
        quote.lastPrice = 3500 + second % 11;
        quote.volume += 2;
        for (auto &window : windows) {
            emit window->simpleQuotePushed(quote);
            if (!repaint)
                continue;
            QPainter painter(&frame);
            static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window->kLineChart()->getWidget())
                ->paintFrame(painter);
        }
    }
    state.SetItemsProcessed(state.iterations());
    windows.clear();
    QThreadPool::globalInstance()->waitForDone();
}
// Each item is one quote reaching all nine windows: the merge alone (0), and
// the merge with a repaint of each window's K-line chart (1).
BENCHMARK(BM_QuotePushIntoNineChartWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
