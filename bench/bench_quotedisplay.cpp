// Hot paths of the chart library: time-scale lookups during a paint (times
// in increasing order) and after a jump (random times), bar history loaded
// backwards in batches as the chart window receives it, ticks appended one
// by one over a trading day, and whole chart frames (layout and paint of
// candles with MA and BOLL, volume and a MACD pane) in frames per second:
// the document's passes alone, and the chart widget's whole frame with its
// time axis, price scales and crosshair, after a view change, after the view
// moved by a bar and after mouse moves while quotes come in.
//
// The frame benchmarks also time a reference frame between their own, so
// that each reports a ratio taken under the same load: a live update against
// an unchanged chart, mouse moves with live updates against a whole frame of
// a moved view, 10,000 visible bars against 2,000.
#include "tests/quotedisplay/ChartPaintRig.h"

#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarMACDGraph.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdTickList.h"
#include "quotedisplay/QdTimeScale.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace QuoteDisplay;

namespace {

constexpr int kTradingDays = 300;
constexpr int kLookups = 1000000;
constexpr int kBars = 20000;
constexpr int kBarBatch = 200;
constexpr int kTicks = 100000;

// Night 21:00-23:00, then 09:00-10:15, 10:30-11:30, 13:30-15:00 of the next
// calendar day, on consecutive days.
std::shared_ptr<QdTimeScale> tradingYear()
{
    std::vector<QdTimeSegment> sessions;
    const QDate first(2025, 1, 6);
    for (int d = 0; d < kTradingDays; ++d) {
        const QDate eve = first.addDays(d);
        const QDate day = eve.addDays(1);
        const int tradingDay = day.year() * 10000 + day.month() * 100 + day.day();
        auto at = [](const QDate &date, int h, int m) { return QdExchangeTime::dateTime(date, QTime(h, m)); };
        sessions.push_back({at(eve, 21, 0), at(eve, 23, 0), tradingDay});
        sessions.push_back({at(day, 9, 0), at(day, 10, 15), tradingDay});
        sessions.push_back({at(day, 10, 30), at(day, 11, 30), tradingDay});
        sessions.push_back({at(day, 13, 30), at(day, 15, 0), tradingDay});
    }
    auto scale = QdTimeScale::Create();
    scale->addSegments(sessions);
    return scale;
}

std::vector<QDateTime> lookupTimes(bool monotonic)
{
    const int64_t begin = QdExchangeTime::toMsecs(QdExchangeTime::dateTime(QDate(2025, 1, 6), QTime(20, 0)));
    const int64_t span = int64_t(kTradingDays) * 86400000;
    std::vector<QDateTime> times;
    times.reserve(kLookups);
    std::mt19937_64 random(7);
    for (int i = 0; i < kLookups; ++i) {
        const int64_t offset = monotonic ? span * i / kLookups : int64_t(random() % uint64_t(span));
        times.push_back(QDateTime::fromMSecsSinceEpoch(begin + offset, Qt::UTC));
    }
    return times;
}

void lookups(benchmark::State &state, bool monotonic)
{
    auto scale = tradingYear();
    const std::vector<QDateTime> times = lookupTimes(monotonic);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const QDateTime &t : times)
            sum += scale->toTradingMsecs(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_TimeScaleMonotonicLookups(benchmark::State &state)
{
    lookups(state, true);
}

void BM_TimeScaleRandomLookups(benchmark::State &state)
{
    lookups(state, false);
}

void BM_TimeScaleRoundTrip(benchmark::State &state)
{
    auto scale = tradingYear();
    const int64_t total = scale->toTradingMsecs(scale->getEndTime());
    std::mt19937_64 random(11);
    std::vector<int64_t> values(kLookups);
    for (int64_t &v : values)
        v = int64_t(random() % uint64_t(total));
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t v : values)
            sum += scale->toTradingMsecs(scale->fromTradingMsecs(v));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// One-minute bars, newest first in batches, each batch in time order: the
// way the chart window pages history in as the user scrolls left.
std::vector<std::vector<QdBarType>> backwardBatches()
{
    const int64_t start = QdExchangeTime::toMsecs(QdExchangeTime::dateTime(QDate(2025, 1, 6), QTime(9, 0)));
    std::vector<std::vector<QdBarType>> batches;
    for (int first = kBars - kBarBatch; first >= 0; first -= kBarBatch) {
        std::vector<QdBarType> batch;
        for (int i = first; i < first + kBarBatch; ++i) {
            QdBarType bar;
            bar.startTime = QdExchangeTime::fromMsecs(start + int64_t(i) * 60000);
            bar.endTime = QdExchangeTime::fromMsecs(start + int64_t(i + 1) * 60000);
            bar.open = bar.high = bar.low = bar.close = 3500 + i % 50;
            batch.push_back(bar);
        }
        batches.push_back(std::move(batch));
    }
    return batches;
}

void BM_BarsLoadedBackwards(benchmark::State &state)
{
    const auto batches = backwardBatches();
    for (auto _ : state) {
        QdBarList bars;
        for (const auto &batch : batches) {
            for (const QdBarType &bar : batch)
                bars.UpdateBar(bar);
        }
        benchmark::DoNotOptimize(bars.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

// The same pages handed over whole.
void BM_BarBatchesLoadedBackwards(benchmark::State &state)
{
    const auto batches = backwardBatches();
    for (auto _ : state) {
        QdBarList bars;
        for (const auto &batch : batches)
            bars.UpdateBars(batch);
        benchmark::DoNotOptimize(bars.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}

void BM_TicksAppended(benchmark::State &state)
{
    const int64_t start = QdExchangeTime::toMsecs(QdExchangeTime::dateTime(QDate(2025, 1, 6), QTime(21, 0)));
    std::vector<QdTickType> ticks(kTicks);
    for (int i = 0; i < kTicks; ++i) {
        ticks[i].time = QdExchangeTime::fromMsecs(start + int64_t(i) * 500);
        ticks[i].price = 3500 + i % 37;
        ticks[i].averagePrice = 3510;
        ticks[i].volume = int64_t(i) * 3;
        ticks[i].openInterest = 100000 + i % 91;
    }
    for (auto _ : state) {
        QdTickList list;
        for (const QdTickType &tick : ticks)
            list.AddTick(tick);
        benchmark::DoNotOptimize(list.getCount());
    }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

// A K-line chart of 1600 × 900 pixels: candles with MA and BOLL, volume and
// open interest, and MACD, over the last `visible` of 12,000 bars.
struct BenchChart
{
    explicit BenchChart(int visible)
        : rig(1600, 900)
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> step(-4.0, 4.0);
        const int64_t start = QdExchangeTime::toMsecs(QdExchangeTime::dateTime(QDate(2025, 1, 6), QTime(9, 0)));
        double close = 3500;
        for (int i = 0; i < kChartBars; ++i) {
            QdBarType bar;
            bar.startTime = QdExchangeTime::fromMsecs(start + int64_t(i) * 60000);
            bar.endTime = QdExchangeTime::fromMsecs(start + int64_t(i + 1) * 60000);
            bar.open = close;
            close += step(random);
            bar.close = close;
            bar.high = std::max(bar.open, bar.close) + 1;
            bar.low = std::min(bar.open, bar.close) - 1;
            bar.volume = 100 + i % 37;
            bar.openInterest = 50000 + i % 101;
            bars->AddBar(bar);
        }
        prices->setBars(bars);
        prices->setShowMA(true);
        prices->setShowBOLL(true);
        macd->bars = bars;
        QdAxis *price = rig.document.getMainAxis();
        price->getMainSeries()->setName(QStringLiteral("PRICE"));
        price->getMainSeries()->addGraph(prices);
        QdAxis *volume = rig.document.addAxis();
        volume->getMainSeries()->setName(QStringLiteral("VOLUME"));
        volume->getMainSeries()->addGraph(prices);
        volume->addSeries()->setName(QStringLiteral("OPENINTEREST"));
        volume->getSeriesAt(1)->addGraph(prices);
        QdAxis *indicator = rig.document.addAxis();
        indicator->getMainSeries()->setName(QStringLiteral("BAR-MACD"));
        indicator->getMainSeries()->addGraph(macd);
        rig.setBarWindow(bars.get(), kChartBars - visible, kChartBars - 1);
    }

    static constexpr int kChartBars = 12000;
    ChartPaintRig rig;
    std::shared_ptr<QdBarList> bars = std::make_shared<QdBarList>();
    std::shared_ptr<QdBarGraph> prices = std::make_shared<QdBarGraph>();
    std::shared_ptr<QdBarMACDGraph> macd = std::make_shared<QdBarMACDGraph>();
};

// Wall-clock time of the calls made through it, for a reference measured
// between the iterations of a benchmark.
class Stopwatch
{
public:
    void time(const std::function<void()> &work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::steady_clock::now() - start;
        ++count;
    }

    double mean() const { return count > 0 ? std::chrono::duration<double>(total).count() / count : 0.0; }

private:
    std::chrono::steady_clock::duration total{};
    int count = 0;
};

// A reference frame, timed while the benchmark's clock stands still.
void timeReference(benchmark::State &state, Stopwatch &reference, const std::function<void()> &frame)
{
    state.PauseTiming();
    reference.time(frame);
    state.ResumeTiming();
}

// Frames of an unchanged chart: the indicator values come from the cache.
void BM_ChartFrame(benchmark::State &state)
{
    BenchChart chart(int(state.range(0)));
    for (auto _ : state)
        chart.rig.frame();
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Frames after each live update of the last bar: each indicator computes
// that bar again. Beside them, frames of a second, unchanged chart;
// "vsUnchanged" is the time of a frame here against one there.
void BM_ChartFrameAfterLiveUpdate(benchmark::State &state)
{
    BenchChart chart(int(state.range(0)));
    BenchChart unchanged(int(state.range(0)));
    Stopwatch updated;
    Stopwatch reference;
    QdBarType last = chart.bars->getLastBar();
    for (auto _ : state) {
        updated.time([&] {
            last.close += 0.5;
            last.high = std::max(last.high, last.close);
            chart.bars->UpdateLast(last);
            chart.rig.frame();
        });
        timeReference(state, reference, [&] { unchanged.rig.frame(); });
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vsUnchanged"] = updated.mean() / reference.mean();
}

// The chart widget, never shown, over 12,000 bars: candles with MA and
// BOLL, volume and open interest, MACD; the newest `visible` bars on a
// 2100 × 900 surface, the crosshair in the middle.
struct BenchWidget
{
    explicit BenchWidget(int visible)
        : control(&parent)
        , image(2100, 900, QImage::Format_ARGB32_Premultiplied)
    {
        BenchChart source(1);
        control.setBars(source.bars);
        std::shared_ptr<QdTimeScale> scale = tradingYear();
        control.setTimeScale(scale);
        const char *types[] = {"BAR-PRICE-MA", "BAR-VO", "BAR-MACD"};
        for (int i = 0; i < 3; ++i) {
            QdGraphParam param;
            param.type = QString::fromLatin1(types[i]);
            control.setGraphParam(i, param);
        }
        auto *prices = dynamic_cast<QdBarGraph *>(
            static_cast<QdDocumentClass &>(control.getDocument()).axes.front().series.front().graphs.front().get());
        prices->setShowBOLL(true);
        widget = static_cast<QdQuoteDisplayWidgetClass *>(control.getWidget());
        widget->resize(image.size());
        QdChartView &view = widget->getView();
        view.barWidth = (view.capacity().barWidth * view.capacity().slotCount) / (visible + view.rightPadBars);
        control.updateData();
        view.cursorPos = QPoint(1000, 300);
    }

    // Paints the way the widget paints its own surface, which keeps the
    // frame painted last: the image keeps it too.
    void paint()
    {
        QPainter painter(&image);
        widget->paintFrameUpdate(painter);
    }

    // A frame after a view change: the layout passes and a paint.
    void frame()
    {
        widget->getView().relayout();
        paint();
    }

    // A frame after the view moved by bars: the slots move, so whatever a
    // paint keeps per pixel column is gathered again.
    void scrolledFrame(int bars)
    {
        QdChartView &view = widget->getView();
        view.setBarWindow(view.context.barWindowFirst + bars, view.context.barWindowLast + bars);
        view.relayout();
        paint();
    }

    int visibleBars() { return widget->getView().context.barWindowLast - widget->getView().context.barWindowFirst + 1; }

    QWidget parent;
    QdBarWidgetControl control;
    QdQuoteDisplayWidgetClass *widget = nullptr;
    QImage image;
};

// A frame after a view change: layout passes and the whole paint. Beside
// them, frames of a second chart showing 2,000 bars; "vs2000" is the time of
// a frame here against one there.
void BM_ChartWidgetFrame(benchmark::State &state)
{
    BenchWidget chart(int(state.range(0)));
    BenchWidget twoThousand(2000);
    Stopwatch own;
    Stopwatch reference;
    for (auto _ : state) {
        own.time([&] { chart.frame(); });
        timeReference(state, reference, [&] { twoThousand.frame(); });
    }
    state.counters["visible"] = chart.visibleBars();
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vs2000"] = own.mean() / reference.mean();
}

// A frame after the view moved by one bar, back and forth: nothing drawn
// before lies where it did. Beside them, the same frames of a chart showing
// 2,000 bars; "vs2000" is the time of a frame here against one there.
void BM_ChartWidgetScrollFrame(benchmark::State &state)
{
    BenchWidget chart(int(state.range(0)));
    BenchWidget twoThousand(2000);
    Stopwatch own;
    Stopwatch reference;
    int bars = -1;
    for (auto _ : state) {
        own.time([&] { chart.scrolledFrame(bars); });
        timeReference(state, reference, [&] { twoThousand.scrolledFrame(bars); });
        bars = -bars;
    }
    state.counters["visible"] = chart.visibleBars();
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vs2000"] = own.mean() / reference.mean();
}

// Mouse moves per quote in a trading session: the mouse reports a move about
// once per display frame, 60 a second, while the market-data server pushes
// an instrument's quote twice a second.
constexpr int kMovesPerQuote = 60 / 2;

// Frames after mouse moves over a chart that the quotes keep changing: the
// crosshair and the legend follow the cursor, and before every 30th move a
// quote updates the last bar as the chart window merges it, so that move's
// frame paints the chart anew. Beside them, after every 30 moves, a whole
// frame of a second chart of the same bars whose view moved by a bar, so
// that it reuses nothing a frame before kept; "timesCheaper" is the time of
// such a frame against the mean of the moves' frames.
void BM_ChartWidgetMouseMoveFrame(benchmark::State &state)
{
    BenchWidget chart(int(state.range(0)));
    BenchWidget whole(int(state.range(0)));
    const std::shared_ptr<QdBarList> bars = chart.control.getBars();
    QdBarType last = bars->getLastBar();
    Stopwatch own;
    Stopwatch reference;
    int step = 0;
    int quotes = 0;
    int scroll = -1;
    chart.paint();
    for (auto _ : state) {
        own.time([&] {
            if (step % kMovesPerQuote == 0) {
                last.close += quotes++ % 2 == 0 ? 0.5 : -0.5;
                last.high = std::max(last.high, last.close);
                last.low = std::min(last.low, last.close);
                last.volume += 3;
                bars->UpdateLast(last);
                chart.control.updateData();
            }
            const QPoint pos(400 + (step++ % 1200), 300);
            QMouseEvent move(QEvent::MouseMove, pos, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(chart.widget, &move);
            chart.paint();
        });
        if (step % kMovesPerQuote == 0) {
            timeReference(state, reference, [&] { whole.scrolledFrame(scroll); });
            scroll = -scroll;
        }
    }
    state.counters["visible"] = chart.visibleBars();
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["timesCheaper"] = reference.mean() / own.mean();
}

} // namespace

BENCHMARK(BM_ChartWidgetFrame)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartWidgetScrollFrame)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartWidgetMouseMoveFrame)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFrame)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartFrameAfterLiveUpdate)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeScaleMonotonicLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeScaleRandomLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeScaleRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarsLoadedBackwards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarBatchesLoadedBackwards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicksAppended)->Unit(benchmark::kMillisecond);

// The chart widget needs an application object; it runs on the offscreen
// platform unless told otherwise.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
