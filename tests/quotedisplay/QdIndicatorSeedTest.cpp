// EXPMA, MACD and KDJ carry their recursions from the first loaded bar: a
// bar's values are the same whatever bar the view begins with, and equal
// those computed over the whole history.
#include "ChartPaintRig.h"

#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarKDJGraph.h"
#include "quotedisplay/QdBarMACDGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

using namespace QuoteDisplay;

namespace {

constexpr int kBars = 3000;
constexpr double kTolerance = 1e-9;

std::shared_ptr<QdBarList> randomHistory()
{
    auto list = std::make_shared<QdBarList>();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(-4.0, 4.0);
    double close = 7500.0;
    for (int i = 0; i < kBars; ++i) {
        QdBarType bar;
        bar.startTime = fixtureMinute(i);
        bar.endTime = fixtureMinute(i + 1);
        bar.open = close;
        close += step(random);
        bar.close = close;
        bar.high = std::max(bar.open, bar.close) + 1.5;
        bar.low = std::min(bar.open, bar.close) - 1.0;
        bar.volume = 10;
        list->AddBar(bar);
    }
    return list;
}

// The values over the whole history, written from the definitions: EXPMA
// from the first close, MACD's averages from the first close (bar 0 has no
// value), K = D = 50 before the first bar.
struct WholeHistory
{
    std::vector<std::array<double, 2>> expma;
    std::vector<std::array<double, 3>> macd;
    std::vector<std::array<double, 3>> kdj;
};

WholeHistory wholeHistory(const QdBarList &bars)
{
    WholeHistory out;
    const auto ema = [](double e, double close, double n) { return (e * (n - 1) + 2 * close) / (n + 1); };
    double e12 = bars[0].close, e50 = bars[0].close;
    double fast = bars[0].close, slow = bars[0].close, dea = 0.0;
    double k = 50.0, d = 50.0;
    for (int i = 0; i < bars.getCount(); ++i) {
        const double close = bars[i].close;
        if (i > 0) {
            e12 = ema(e12, close, 12);
            e50 = ema(e50, close, 50);
            fast = ema(fast, close, 12);
            slow = ema(slow, close, 26);
            dea = (2 * (fast - slow) + 8 * dea) / 10;
        }
        out.expma.push_back({e12, e50});
        out.macd.push_back({fast - slow, dea, (fast - slow - dea) * 2});
        double high = bars[i].high, low = bars[i].low;
        for (int w = std::max(0, i - 8); w <= i; ++w) {
            high = std::max(high, bars[w].high);
            low = std::min(low, bars[w].low);
        }
        const double rsv = high > low ? (close - low) / (high - low) * 100 : 50.0;
        k = (2 * k + rsv) / 3;
        d = (2 * d + k) / 3;
        out.kdj.push_back({k, d, 3 * k - 2 * d});
    }
    return out;
}

// The three graphs in one pane, laid out over a bar window as the chart
// widget does.
struct Graphs
{
    explicit Graphs(const std::shared_ptr<QdBarList> &bars)
        : rig(800, 400), candles(std::make_shared<QdBarGraph>()), macd(std::make_shared<QdBarMACDGraph>()),
          kdj(std::make_shared<QdBarKDJGraph>())
    {
        candles->setBars(bars);
        candles->setShowEXPMA(true);
        macd->bars = bars;
        kdj->bars = bars;
        QdSeries &series = *rig.document.getMainAxis()->getMainSeries();
        series.setName(QStringLiteral("PRICE"));
        series.addGraph(candles);
        series.addGraph(macd);
        series.addGraph(kdj);
    }

    void layout(int first, int last)
    {
        rig.setBarWindow(candles->bars.get(), first, last);
        rig.layout();
    }

    ChartPaintRig rig;
    std::shared_ptr<QdBarGraph> candles;
    std::shared_ptr<QdBarMACDGraph> macd;
    std::shared_ptr<QdBarKDJGraph> kdj;
};

void expectItems(const QdBarList &bars, const std::vector<QdIndicatorItem> &items,
                 const std::vector<std::array<double, 3>> &expected, int first, int last, const char *what)
{
    std::vector<bool> seen(size_t(last - first + 1), false);
    for (const QdIndicatorItem &item : items) {
        const int bar = bars.getIndex(item.startTime, 0);
        ASSERT_EQ(bars[bar].startTime, item.startTime) << what;
        const std::array<double, 3> &want = expected[size_t(bar)];
        EXPECT_NEAR(item.value1, want[0], kTolerance) << what << " bar " << bar;
        EXPECT_NEAR(item.value2, want[1], kTolerance) << what << " bar " << bar;
        EXPECT_NEAR(item.value3, want[2], kTolerance) << what << " bar " << bar;
        if (bar >= first && bar <= last)
            seen[size_t(bar - first)] = true;
    }
    // Every bar of the window has its values (MACD has none for bar 0).
    for (int bar = std::max(first, 1); bar <= last; ++bar)
        EXPECT_TRUE(seen[size_t(bar - first)]) << what << " bar " << bar;
}

void expectView(Graphs &graphs, const WholeHistory &whole, int first, int last)
{
    SCOPED_TRACE(testing::Message() << "view " << first << ".." << last);
    graphs.layout(first, last);
    const QdBarList &bars = *graphs.candles->bars;
    const std::vector<QdBarDisplayItem> &shown = graphs.candles->getDisplayBars();
    ASSERT_FALSE(shown.empty());
    for (const QdBarDisplayItem &item : shown) {
        EXPECT_NEAR(item.expma[0], whole.expma[size_t(item.barIndex)][0], kTolerance) << "EXPMA12 " << item.barIndex;
        EXPECT_NEAR(item.expma[1], whole.expma[size_t(item.barIndex)][1], kTolerance) << "EXPMA50 " << item.barIndex;
    }
    expectItems(bars, graphs.macd->getIndicatorItems(), whole.macd, first, last, "MACD");
    expectItems(bars, graphs.kdj->getIndicatorItems(), whole.kdj, first, last, "KDJ");
}

struct View
{
    int first;
    int last;
};

// Views in the order a trader scrolls and jumps: each laid out on fresh
// graphs, and all in turn on one set of graphs whose kept states serve the
// next view.
const View kViews[] = {{0, 199}, {1, 200}, {37, 400}, {1500, 1700}, {1501, 1701}, {1480, 1680},
                       {12, 80},  {2799, 2999}, {2998, 2999}, {900, 2999}};

TEST(QdIndicatorSeedTest, ABarsValuesDoNotDependOnTheView)
{
    const auto bars = randomHistory();
    const WholeHistory whole = wholeHistory(*bars);
    Graphs scrolled(bars);
    for (const View &view : kViews) {
        Graphs fresh(bars);
        expectView(fresh, whole, view.first, view.last);
        expectView(scrolled, whole, view.first, view.last);
    }
}

TEST(QdIndicatorSeedTest, AChangedBarRedoesTheStatesAfterIt)
{
    // A live update of a bar before the view, and history loaded before the
    // first bar, both reach the values the view shows.
    const auto bars = randomHistory();
    Graphs graphs(bars);
    graphs.layout(2000, 2200);
    QdBarType changed = (*bars)[1200];
    changed.close += 50.0;
    bars->UpdateBar(changed);
    expectView(graphs, wholeHistory(*bars), 2000, 2200);

    QdBarType earlier = (*bars)[0];
    earlier.startTime = fixtureMinute(-1);
    earlier.endTime = fixtureMinute(0);
    earlier.close -= 30.0;
    bars->UpdateBar(earlier);
    expectView(graphs, wholeHistory(*bars), 2001, 2201);
}

} // namespace
