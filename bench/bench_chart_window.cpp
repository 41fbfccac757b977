// Chart windows: the GUI-thread cost of one pushed quote with nine chart
// windows open on the instrument, each merging it into its K-line and
// time-share lists and repainting its visible chart; and the time a chart
// window takes to switch to the next instrument (PageDown) until the new
// chart is drawn with its history.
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
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Two instruments of one trading day whose single session lasts `minutes`
// minutes, each with a one-minute bar for every minute, answered from memory
// at once: the benchmark measures the window, not a server.
class MemoryChartSource : public QdChartDataSource
{
public:
    explicit MemoryChartSource(int minutes)
        : QdChartDataSource([](bool) { return 1; }), minutes(minutes),
          begin(QdExchangeTime::dateTime(kDay, QTime(9, 0)).addSecs(-60 * qint64(minutes) + 6 * 3600))
    {
        for (int i = 0; i <= minutes; ++i) {
            const QDateTime at = minute(i);
            KLineModel bar;
            bar.ts = at.toMSecsSinceEpoch();
            bar.startDate = at.date().year() * 10000 + at.date().month() * 100 + at.date().day();
            bar.startTime = at.time().hour() * 100 + at.time().minute();
            bar.open = bar.close = priceAt(i);
            bar.high = bar.open + 2;
            bar.low = bar.open - 2;
            bar.volume = 10;
            bar.oi = 5000;
            bar.fin = 1;
            if (i > 0) {
                history.back().endDate = bar.startDate;
                history.back().endTime = bar.startTime;
            }
            history.push_back(bar);
            positions.push_back(minutePosition(at));
        }
        history.pop_back();
        positions.pop_back();
    }

    SegmentReply segments(const QString &, bool, int) const override
    {
        SegmentReply reply;
        reply.result = 0;
        reply.segments.push_back({begin, minute(minutes), 20261214});
        return reply;
    }

    SnapshotReply snapshot(const QString &id, bool, bool) const override
    {
        SnapshotReply reply;
        reply.result = 0;
        reply.usable = true;
        reply.quote.instrumentID = id;
        reply.quote.date = QStringLiteral("20261214");
        reply.quote.lastPrice = 3500;
        reply.quote.preSettlementPrice = 3490;
        reply.quote.volume = 100000;
        return reply;
    }

    TimeshareReply timeshare(const QString &, bool) const override
    {
        TimeshareReply reply;
        reply.result = 0;
        reply.hasEntry = true;
        for (int i = 0; i < minutes; ++i) {
            const QDateTime at = minute(i);
            TimeshareItem item;
            item.date = at.date().year() * 10000 + at.date().month() * 100 + at.date().day();
            item.time = at.time().hour() * 100 + at.time().minute();
            item.volume = 10;
            item.oi = 5000;
            item.lastPrice = float(priceAt(i));
            reply.items.append(item);
        }
        return reply;
    }

    // The minute bars before the position (yyyyMMddhhmm), the latest count.
    KLineBatch kLines(const QString &, bool, int, qint64 position, int count) const override
    {
        KLineBatch batch;
        batch.result = 0;
        batch.hasEntry = true;
        const int end = int(std::lower_bound(positions.begin(), positions.end(), position) - positions.begin());
        for (int i = std::max(0, end - count); i < end; ++i)
            batch.bars.append(history[size_t(i)]);
        return batch;
    }

private:
    QDateTime minute(int i) const { return begin.addSecs(60 * qint64(i)); }
    static double priceAt(int i) { return 3500 + (i * 37) % 23 - 11; }
    static qint64 minutePosition(const QDateTime &t)
    {
        return qint64(t.date().year()) * 100000000 + t.date().month() * 1000000 + t.date().day() * 10000 +
               t.time().hour() * 100 + t.time().minute();
    }

    int minutes;
    QDateTime begin;
    std::vector<KLineModel> history;
    std::vector<qint64> positions;
};

// PageDown in a one-minute chart of `bars` bars: from the key to the next
// instrument's chart drawn with all its bars, the loads answering at once.
// Wall time, as a trader waits for it: the loads run on the pool.
void BM_InstrumentSwitch(benchmark::State &state)
{
    const int bars = int(state.range(0));
    TraderDataManager traders;
    auto source = std::make_shared<MemoryChartSource>(bars);
    QdDisplayManagerWidget window(nullptr, QdDisplayManagerWidget::Services{std::make_shared<NullRegistrar>(),
                                                                            source, &traders});
    window.resize(1400, 800);
    window.show();
    InstrumentModel instruments[2];
    instruments[0].instrumentID = QStringLiteral("rb2705");
    instruments[1].instrumentID = QStringLiteral("rb2709");
    auto *chart = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window.kLineChart()->getWidget());
    QImage frame(chart->size(), QImage::Format_ARGB32_Premultiplied);
    const auto shown = [&] {
        QElapsedTimer waited;
        waited.start();
        while (window.isLoading() || window.kLineList()->getCount() < bars) {
            if (waited.elapsed() > 60000) {
                state.SkipWithError("the chart did not load its bars");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QPainter painter(&frame);
        chart->paintFrame(painter);
    };
    window.SetInstrument(instruments[0], 1, 2, true);
    shown();
    int next = 1;
    for (auto _ : state) {
        window.SetInstrument(instruments[next], -1, 2, true);
        shown();
        next = 1 - next;
    }
    state.counters["bars"] = bars;
    state.SetItemsProcessed(state.iterations());
    window.NoRegistMarket();
    QThreadPool::globalInstance()->waitForDone();
}
// Each item is one switch; the figure to meet is 100 ms at 10,000 bars.
BENCHMARK(BM_InstrumentSwitch)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
