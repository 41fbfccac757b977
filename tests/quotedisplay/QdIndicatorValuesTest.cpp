// Indicator values against reference_indicators.py (an independent
// implementation of the same definitions); its output is pasted below.
#include "ChartPaintRig.h"

#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarKDJGraph.h"
#include "quotedisplay/QdBarMACDGraph.h"
#include "quotedisplay/QdBarRSIGraph.h"
#include "quotedisplay/QdIndicatorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace QuoteDisplay;

namespace {

// Stands in the tables for a bar without a value; expectValue then asks for NaN instead of a
// number.
const double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 1e-9;

// One line of a reference table: the bar's index in the fixture and its N values, in the column
// order the tests read them.
template<int N>
struct Row
{
    int index;
    double values[N];
};

// A column is one averaging period, shortest first. The first, of period 5, is still NaN at bar 4
// and has its first value at bar 5. The last two stay NaN through bar 39, the end of the fixture.
const Row<5> kMA[] = {
    {0, nan, nan, nan, nan, nan},
    {1, nan, nan, nan, nan, nan},
    {4, nan, nan, nan, nan, nan},
    {5, 99.4, nan, nan, nan, nan},
    {6, 99.5, nan, nan, nan, nan},
    {10, 100.2, 99.8, nan, nan, nan},
    {11, 100.6, 100.05, nan, nan, nan},
    {20, 102.4, 101.85, 100.825, nan, nan},
    {23, 98.4, 100.15, 100.275, nan, nan},
    {24, 98.5, 100.25, 100.45, nan, nan},
    {25, 98.6, 100.5, 100.625, nan, nan},
    {26, 99.0, 100.75, 100.875, nan, nan},
    {30, 99.7, 99.15, 100.5, nan, nan},
    {39, 101.5, 100.95, 100.0, nan, nan},
};

// The columns are middle, upper and lower. The outer two lie equally far from the middle: at bar
// 26, 100.7115 plus and minus 12.9442 gives 113.6557 and 87.7674. Bar 25 still has no value.
const Row<3> kBOLL[] = {
    {0, nan, nan, nan},
    {1, nan, nan, nan},
    {4, nan, nan, nan},
    {5, nan, nan, nan},
    {6, nan, nan, nan},
    {10, nan, nan, nan},
    {11, nan, nan, nan},
    {20, nan, nan, nan},
    {23, nan, nan, nan},
    {24, nan, nan, nan},
    {25, nan, nan, nan},
    {26, 100.71153846153847, 113.65571766100604, 87.7673592620709},
    {30, 100.07692307692308, 113.3309277190399, 86.82291843480625},
    {39, 100.46153846153847, 113.37224682833788, 87.55083009473906},
};

// Both averages start at the first close, 89, so bar 0 has values already. At bar 1, with a close
// of 103.5, period 12 gives (89 * 11 + 2 * 103.5) / 13 = 91.2308 and period 50 gives (89 * 49 + 2
// * 103.5) / 51 = 89.5686.
const Row<2> kEXPMA[] = {
    {0, 89.0, 89.0},
    {1, 91.23076923076923, 89.56862745098039},
    {4, 95.10111690767128, 90.84916397901557},
    {5, 94.47017584495262, 90.8550791170934},
    {6, 95.93630263803684, 91.37056621054072},
    {10, 97.29125054877271, 92.51879485341108},
    {11, 98.63105815665382, 93.04746956504202},
    {20, 100.55488202463857, 95.5565044798377},
    {23, 99.37348565079378, 95.86376428031772},
    {24, 99.93141093528705, 96.14361666148173},
    {25, 99.09580925293518, 96.0791611061295},
    {26, 100.61953090632977, 96.58586067059501},
    {30, 99.05961107802857, 96.7043520480333},
    {39, 100.95408624697134, 98.17333275718751},
};

// The columns are upper, middle and lower, unlike kBOLL, which has the middle first. The outer
// lines are 6 percent off the middle: at bar 25, 100.38 * 1.06 = 106.4028 and 100.38 * 0.94 =
// 94.3572.
const Row<3> kENE[] = {
    {0, nan, nan, nan},
    {1, nan, nan, nan},
    {4, nan, nan, nan},
    {5, nan, nan, nan},
    {6, nan, nan, nan},
    {10, nan, nan, nan},
    {11, nan, nan, nan},
    {20, nan, nan, nan},
    {23, nan, nan, nan},
    {24, nan, nan, nan},
    {25, 106.4028, 100.38, 94.35719999999999},
    {26, 106.636, 100.6, 94.564},
    {30, 106.46640000000001, 100.44, 94.41359999999999},
    {39, 106.424, 100.4, 94.376},
};

// There is no row for bar 0, which has no item. At bar 1 the fast average less the slow one is
// 91.2308 - 90.0741 = 1.1567. Its smoothed value is (2 * 1.1567 + 8 * 0) / 10 = 0.2313, and the
// third column is twice the difference, 1.8507.
const Row<3> kMACD[] = {
    {1, 1.1566951566951502, 0.23133903133903005, 1.8507122507122404},
    {4, 2.7865100181012252, 1.2611714709172244, 3.0506770943680017},
    {5, 2.252947243498866, 1.4595266254335528, 1.5868412361306268},
    {6, 2.8462761552092815, 1.7368765313886985, 2.218799247641166},
    {10, 2.6294619497475793, 2.50484881206299, 0.2492262753691783},
    {11, 3.129402046445364, 2.629759458939465, 0.9992851750117975},
    {20, 2.159483636048762, 2.7269278667121295, -1.1348884613267352},
    {23, 1.0463454881297594, 2.2607160491975735, -2.4287411221356283},
    {24, 1.2581330068944396, 2.060199440736947, -1.6041328676850144},
    {25, 0.7316630229420298, 1.7944921571779635, -2.1256582684718675},
    {26, 1.4675436563361188, 1.7291024570095945, -0.5231176013469514},
    {30, 0.3724754984839507, 1.08410032264196, -1.4232496483160189},
    {39, 0.8459945513209703, 0.8346371876223317, 0.0227147273972772},
};

// K and D start from 50 before the first bar. Bar 0 closes at the bottom of its range, so K = (2 *
// 50 + 0) / 3 = 33.33, D = (2 * 50 + 33.33) / 3 = 44.44 and J = 3 * 33.33 - 2 * 44.44 = 11.11.
const Row<3> kKDJ[] = {
    {0, 33.333333333333336, 44.44444444444445, 11.1111111111111},
    {1, 49.074074074074076, 45.987654320987666, 55.2469135802469},
    {4, 54.57974809826661, 51.20235274556262, 61.334538803674604},
    {5, 39.41680176248077, 47.273835751202, 23.70273378503832},
    {6, 49.00514056892657, 47.85093735711019, 51.313546992559324},
    {10, 41.638501391841835, 49.060947955510095, 26.793608264505323},
    {11, 53.51657668547031, 50.5461575321635, 59.45741499208394},
    {20, 45.86057850275714, 53.223026502807734, 31.135682502655968},
    {23, 35.41762712481049, 46.672114848669786, 12.908651677091896},
    {24, 43.61175141654032, 45.651993704626626, 39.53126684036771},
    {25, 37.74116761102688, 43.01505167342671, 27.19339948622722},
    {26, 53.16077840735125, 46.39696058473489, 66.68841405258398},
    {30, 43.40481291138232, 45.406138898044084, 39.4021609380588},
    {39, 52.5715476680976, 50.2565814276683, 57.20148014895621},
};

// The periods are 6, 12 and 24. A value appears as soon as the window is full, counting bar 0:
// period 6 has one at bar 5 and period 24 at bar 23, one bar sooner than a moving average of the
// same length would.
const Row<3> kRSI[] = {
    {0, nan, nan, nan},
    {1, nan, nan, nan},
    {4, nan, nan, nan},
    {5, 51.2396694214876, nan, nan},
    {6, 52.100840336134446, nan, nan},
    {10, 49.382716049382715, nan, nan},
    {11, 48.888888888888886, 50.0, nan},
    {20, 52.54237288135593, 48.716012084592144, nan},
    {23, 50.76923076923077, 54.7576301615799, 52.673796791443856},
    {24, 43.5897435897436, 53.415061295971974, 51.57068062827226},
    {25, 25.287356321839084, 48.94736842105263, 49.49748743718593},
    {26, 39.70588235294118, 47.84946236559139, 49.07834101382488},
    {30, 44.44444444444444, 44.575471698113205, 51.0989010989011},
    {39, 63.41463414634146, 63.94984326018809, 56.63575311800448},
};

// Compares one value with its reference. NaN needs a branch of its own, since no NaN is near
// another; a NaN where a number is expected fails in EXPECT_NEAR.
void expectValue(double expected, double actual, const char *what, int index, int column)
{
    SCOPED_TRACE(testing::Message() << what << " bar " << index << " column " << column);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_NEAR(expected, actual, kTolerance);
}

// The overlays of a bar graph laid out over the whole fixture.
const std::vector<QdBarDisplayItem> &overlays(ChartPaintRig &rig, const std::shared_ptr<QdBarGraph> &graph)
{
    rig.document.getMainAxis()->getMainSeries()->setName(QStringLiteral("PRICE"));
    rig.document.getMainAxis()->getMainSeries()->addGraph(graph);
    // The window runs from bar 0 to the last bar, so an item's position in the result equals its
    // bar index. The tests index the items by row.index on the strength of that.
    rig.setBarWindow(graph->bars.get(), 0, graph->bars->getCount() - 1);
    rig.layout();
    // The reference points into the graph, so the caller has to keep the graph while it reads the
    // items.
    return graph->getDisplayBars();
}

// Builds a new graph on every call, so parameters set on one do not reach another. The reference
// tables hold for the default parameters, which this leaves as they are.
std::shared_ptr<QdBarGraph> allOverlays()
{
    auto graph = std::make_shared<QdBarGraph>();
    graph->setBars(indicatorFixture());
    graph->setShowMA(true);
    graph->setShowBOLL(true);
    graph->setShowEXPMA(true);
    graph->setShowENE(true);
    return graph;
}

// Runs one of the static compute functions from the first bar's time to the last. They share a
// signature, so a plain function pointer is enough; a, b and c are passed on in the order the
// graph takes its own parameters.
std::vector<QdIndicatorItem> wholeFixture(const std::shared_ptr<QdBarList> &bars,
                                          std::vector<QdIndicatorItem> (*compute)(const QdBarList &, const QDateTime &,
                                                                                  const QDateTime &, int32_t,
                                                                                  int32_t, int32_t),
                                          int32_t a, int32_t b, int32_t c)
{
    return compute(*bars, bars->getMinTime(), bars->getMaxTime(), a, b, c);
}

TEST(QdIndicatorValuesTest, OverlaysMatchTheReference)
{
    ChartPaintRig rig(800, 400);
    const auto graph = allOverlays();
    const auto &items = overlays(rig, graph);
    // Asserted before the loops, because the rows index up to bar 39 without a check of their own.
    ASSERT_EQ(items.size(), 40u);
    for (const auto &row : kMA) {
        for (int k = 0; k < 5; ++k)
            expectValue(row.values[k], items[row.index].ma[k], "MA", row.index, k);
    }
    for (const auto &row : kBOLL) {
        const QdBarDisplayItem &item = items[row.index];
        expectValue(row.values[0], item.bollMid, "BOLL", row.index, 0);
        expectValue(row.values[1], item.bollUpper, "BOLL", row.index, 1);
        expectValue(row.values[2], item.bollLower, "BOLL", row.index, 2);
    }
    for (const auto &row : kEXPMA) {
        expectValue(row.values[0], items[row.index].expma[0], "EXPMA", row.index, 0);
        expectValue(row.values[1], items[row.index].expma[1], "EXPMA", row.index, 1);
    }
    for (const auto &row : kENE) {
        const QdBarDisplayItem &item = items[row.index];
        expectValue(row.values[0], item.eneUpper, "ENE", row.index, 0);
        expectValue(row.values[1], item.eneMid, "ENE", row.index, 1);
        expectValue(row.values[2], item.eneLower, "ENE", row.index, 2);
    }
}

TEST(QdIndicatorValuesTest, IndicatorsMatchTheReference)
{
    const auto bars = indicatorFixture();
    struct Case
    {
        const char *name;
        std::vector<QdIndicatorItem> items;
        // The bar that item 0 belongs to. MACD begins at bar 1, so its row for bar 26 is found at
        // item 25; KDJ and RSI have an item for bar 0, and RSI fills it with NaN until its windows
        // are full.
        int firstIndex;
        const Row<3> *rows;
        size_t rowCount;
    };
    const Case cases[] = {
        {"MACD", wholeFixture(bars, &QdBarMACDGraph::compute, 12, 26, 8), 1, kMACD, std::size(kMACD)},
        {"KDJ", wholeFixture(bars, &QdBarKDJGraph::compute, 9, 3, 3), 0, kKDJ, std::size(kKDJ)},
        {"RSI", wholeFixture(bars, &QdBarRSIGraph::compute, 6, 12, 24), 0, kRSI, std::size(kRSI)},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.items.size(), size_t(40 - c.firstIndex)) << c.name;
        for (size_t r = 0; r < c.rowCount; ++r) {
            const Row<3> &row = c.rows[r];
            const QdIndicatorItem &item = c.items[size_t(row.index - c.firstIndex)];
            // Confirms that the offset by firstIndex has landed on the right bar, before the
            // values are compared.
            EXPECT_EQ(item.startTime, (*bars)[row.index].startTime);
            expectValue(row.values[0], item.value1, c.name, row.index, 0);
            expectValue(row.values[1], item.value2, c.name, row.index, 1);
            expectValue(row.values[2], item.value3, c.name, row.index, 2);
        }
    }
}

// Running window sums over a long random history agree with the list's own
// direct sums.
TEST(QdIndicatorValuesTest, RunningSumsAgreeWithDirectSums)
{
    QdBarList bars;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> step(-3.0, 3.0);
    double price = 3500.0;
    for (int i = 0; i < 5000; ++i) {
        price += step(random);
        bars.AddBar(chartBar(fixtureMinute(i), fixtureMinute(i + 1), price));
    }
    // The periods go from a single bar to 250, so the sums are checked both while the window fills
    // and over thousands of steps in which one bar enters and one leaves.
    for (int n : {1, 5, 26, 60, 250}) {
        const auto ma = QdIndicatorMath::closeMA(bars, 0, 4999, n);
        // The deviations are built on the averages just computed, so ma has to come from the same
        // bars and the same n.
        const auto sd = QdIndicatorMath::closeSTD(bars, 0, 4999, n, ma);
        for (int i = 0; i < 5000; ++i) {
            const double direct = bars.getCloseMA(i, n);
            // The column argument carries the period here, so that a failure names it.
            expectValue(direct, ma[size_t(i)], "MA", i, n);
            expectValue(bars.getSTD(i, n, direct), sd[size_t(i)], "STD", i, n);
        }
    }
}

TEST(QdIndicatorValuesTest, FlatWindowsGiveValuesOnTheScale)
{
    QdBarList flat;
    for (int i = 0; i < 30; ++i)
        flat.AddBar(chartBar(fixtureMinute(i), fixtureMinute(i + 1), 100.0));
    // A raw value of 50 leaves K and D where they start, (2 * 50 + 50) / 3 = 50, and J = 3 * 50 -
    // 2 * 50 is 50 too. A window without a range must not divide by zero.
    const auto kdj = QdBarKDJGraph::compute(flat, flat.getMinTime(), flat.getMaxTime(), 9, 3, 3);
    ASSERT_EQ(kdj.size(), 30u);
    for (const auto &item : kdj) {
        EXPECT_DOUBLE_EQ(item.value1, 50.0);
        EXPECT_DOUBLE_EQ(item.value2, 50.0);
        EXPECT_DOUBLE_EQ(item.value3, 50.0);
    }
    const auto rsi = QdBarRSIGraph::compute(flat, flat.getMinTime(), flat.getMaxTime(), 6, 12, 24);
    // Without gains or losses the ratio would be 0 / 0; the middle of the scale is expected
    // instead.
    EXPECT_DOUBLE_EQ(rsi[10].value1, 50.0);

    QdBarList rising;
    for (int i = 0; i < 30; ++i) {
        QdBarType bar = chartBar(fixtureMinute(i), fixtureMinute(i + 1), 100.0 + i);
        // The open lies below the close, so every bar rises within itself as well as from the bar
        // before, and no loss can enter the sums.
        bar.open = bar.close - 0.5;
        rising.AddBar(bar);
    }
    const auto up = QdBarRSIGraph::compute(rising, rising.getMinTime(), rising.getMaxTime(), 6, 12, 24);
    // Bars 0 to 4 are one short of the period of 6. Bar 5 fills the window, and with gains alone
    // the value is the top of the scale.
    EXPECT_TRUE(std::isnan(up[4].value1));
    EXPECT_DOUBLE_EQ(up[5].value1, 100.0);
}

// Periods of 0 or less, and weights out of range, come back as no items or
// NaN, never as a value off the scale or a crash.
TEST(QdIndicatorValuesTest, BadPeriodsGiveNothingOrNaN)
{
    const auto bars = indicatorFixture();
    const QDateTime begin = bars->getMinTime();
    const QDateTime end = bars->getMaxTime();
    // One bad period is enough to leave MACD and KDJ without items, as their three values depend
    // on one another.
    EXPECT_TRUE(QdBarMACDGraph::compute(*bars, begin, end, 0, 26, 8).empty());
    EXPECT_TRUE(QdBarMACDGraph::compute(*bars, begin, end, 12, -1, 8).empty());
    EXPECT_TRUE(QdBarKDJGraph::compute(*bars, begin, end, 0, 3, 3).empty());
    EXPECT_TRUE(QdBarKDJGraph::compute(*bars, begin, end, 9, 0, 3).empty());
    EXPECT_TRUE(QdBarKDJGraph::compute(*bars, begin, end, 9, 3, -5).empty());
    // RSI's three values are independent, so the items remain and the columns with a bad period
    // are NaN. The third period, 6, is valid and is not checked.
    for (const auto &item : QdBarRSIGraph::compute(*bars, begin, end, 0, -3, 6)) {
        EXPECT_TRUE(std::isnan(item.value1));
        EXPECT_TRUE(std::isnan(item.value2));
    }
    // The weight is in tenths and has to be brought into range. Taken as it stands, 1000 would
    // give (-990 * 1.1567) / 10 = -114.5 at bar 1 already, and multiply the previous value by 100
    // at every later bar.
    for (const auto &item : QdBarMACDGraph::compute(*bars, begin, end, 12, 26, 1000)) {
        EXPECT_TRUE(std::isfinite(item.value2));
        EXPECT_LT(std::abs(item.value2), 100.0);
    }
    // Huge periods reach back to the first bar without overflowing.
    EXPECT_FALSE(QdBarMACDGraph::compute(*bars, begin, end, 12, std::numeric_limits<int32_t>::max(), 8).empty());
    // Here the window is the huge one; in the next call it is the two smoothing periods, with an
    // ordinary window.
    EXPECT_FALSE(QdBarKDJGraph::compute(*bars, begin, end, std::numeric_limits<int32_t>::max(), 3, 3).empty());
    EXPECT_FALSE(QdBarKDJGraph::compute(*bars, begin, end, 9, std::numeric_limits<int32_t>::max(),
                                        std::numeric_limits<int32_t>::max())
                     .empty());

    ChartPaintRig rig(400, 300);
    auto graph = allOverlays();
    graph->OnSetParams({{"MA0", "0"}, {"MA1", "-4"}, {"BOLL0", "0"}, {"EXPMA0", "-1"}, {"EXPMA1", "0"},
                        {"ENE0", "-2"}});
    ChartPaintRig huge(400, 300);
    auto extreme = allOverlays();
    // The values are the limits of a 32-bit integer, where adding or subtracting 1 in the period
    // arithmetic would overflow.
    extreme->OnSetParams({{"MA0", "2147483647"}, {"MA1", "-2147483648"}, {"BOLL0", "2147483647"},
                          {"BOLL1", "2147483647"}, {"EXPMA0", "2147483647"}, {"EXPMA1", "-2147483648"},
                          {"ENE0", "2147483647"}, {"ENE1", "2147483647"}});
    for (const auto &item : overlays(huge, extreme)) {
        // Forty bars can never fill a window of 2147483647, and a negative period has no average.
        // EXPMA0 is left out of the checks: its average starts at the first close, so a huge
        // period does not by itself mean NaN.
        EXPECT_TRUE(std::isnan(item.ma[0]) && std::isnan(item.ma[1]));
        EXPECT_TRUE(std::isnan(item.expma[1]));
    }
    // Painting has no expectation of its own: it has to get through NaN and extreme values without
    // a crash. It comes after the layout in overlays, which produces the items to paint.
    huge.paint();
    const auto &items = overlays(rig, graph);
    for (const auto &item : items) {
        EXPECT_TRUE(std::isnan(item.ma[0]));
        EXPECT_TRUE(std::isnan(item.bollMid) && std::isnan(item.bollUpper));
        EXPECT_TRUE(std::isnan(item.expma[0]) && std::isnan(item.expma[1]));
        EXPECT_TRUE(std::isnan(item.eneMid));
    }
    rig.paint();
}

TEST(QdIndicatorValuesTest, MACDWarmUpAndDeaWeights)
{
    const auto bars = indicatorFixture();
    // One bar: no item.
    QdBarList one;
    one.AddBar((*bars)[0]);
    EXPECT_TRUE(QdBarMACDGraph::compute(one, one.getMinTime(), one.getMaxTime(), 12, 26, 8).empty());
    // A weight of 10 tenths keeps the previous smoothed value whole, and that starts at 0, so it
    // stays exactly 0.
    for (const auto &item : QdBarMACDGraph::compute(*bars, bars->getMinTime(), bars->getMaxTime(), 12, 26, 10))
        EXPECT_EQ(item.value2, 0.0);
    // A weight of 0 keeps nothing of the previous value, so the smoothed line equals the
    // difference itself and twice their distance is 0.
    for (const auto &item : QdBarMACDGraph::compute(*bars, bars->getMinTime(), bars->getMaxTime(), 12, 26, 0)) {
        EXPECT_EQ(item.value2, item.value1);
        EXPECT_EQ(item.value3, 0.0);
    }
    // A view from bar 30 with slow period 5 has items from bar 21 on, with
    // the values the whole history gives them.
    const auto late = QdBarMACDGraph::compute(*bars, (*bars)[30].startTime, bars->getMaxTime(), 3, 5, 8);
    const auto whole = QdBarMACDGraph::compute(*bars, bars->getMinTime(), bars->getMaxTime(), 3, 5, 8);
    // Bars 21 to 39 make 19 items, the first nine of them before the view.
    ASSERT_EQ(late.size(), 19u);
    EXPECT_EQ(late.front().startTime, (*bars)[21].startTime);
    for (size_t i = 0; i < late.size(); ++i) {
        // The whole history begins at bar 1, so bar 21 + i is its item i + 20. The comparison is
        // exact, with no tolerance, since the late view has to carry the same recursion from the
        // first bar.
        EXPECT_EQ(late[i].value1, whole[i + 20].value1);
        EXPECT_EQ(late[i].value2, whole[i + 20].value2);
    }
}

} // namespace
