// The price column of every pane, over the ticks of the products traded:
// labels that tell their lines apart, with the product's decimals, whole in
// their column.
#include "ChartWidgetRig.h"

#include "quotedisplay/QdAxisClass.h"
#include "quotedisplay/QdAxisLabels.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdGraphParam.h"
#include "model/PriceText.h"
#include "model/PriceTickRule.h"

#include <QFontMetricsF>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace QuoteDisplay;

namespace {

struct Product
{
    const char *name;
    double tick;
    int decimals;
    double price;
};

// The ticks of the simulated exchanges' products, with the decimals the
// product list gives them.
const Product kProducts[] = {
    {"T (0.005)", 0.005, 3, 102.515}, {"IF (0.2)", 0.2, 1, 3386.4},   {"rb (1)", 1, 0, 3980},
    {"au (0.02)", 0.02, 2, 478.5},    {"bb (0.05)", 0.05, 2, 148.35}, {"i (0.5)", 0.5, 1, 985.5},
    {"cu (10)", 10, 0, 68500},        {"sc (0.1)", 0.1, 1, 541.3},
};

int decimalsOf(const QString &label)
{
    const int point = label.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : label.size() - point - 1;
}

// The labels of a pane whose values run from low to high over a plot of
// the height, top to bottom, as its column shows them.
QStringList paneLabels(double low, double high, double height, int precision)
{
    const int lines = std::max(1, QdAxisLabels::gridCount(height, 35.0, 1.0));
    const int decimals = QdAxisLabels::paneDecimals(high - low, height, 35.0, 1.0, precision);
    QStringList labels;
    for (int k = 0; k <= lines; ++k)
        labels << QdAxisLabels::text(high - k * (high - low) / lines, decimals);
    return labels;
}

// Quiet markets a few ticks wide and busy ones a hundred ticks wide, in a
// low pane and a tall one; and the MACD of the same bars, a fraction of a
// tick about zero, in a pane of one decimal.
TEST(QdAxisLabels, EveryTickGivesDistinctLabelsWithTheProductsDecimals)
{
    for (const Product &p : kProducts) {
        SCOPED_TRACE(p.name);
        for (double ticks : {3.0, 12.0, 100.0}) {
            for (double height : {60.0, 700.0}) {
                const QStringList labels = paneLabels(p.price - ticks * p.tick, p.price, height, p.decimals);
                EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
                    << ticks << " ticks, " << height << " px: " << labels.join(' ').toStdString();
                for (const QString &label : labels)
                    EXPECT_GE(decimalsOf(label), p.decimals) << label.toStdString();
            }
        }
        const QStringList macd = paneLabels(-0.37 * p.tick, 0.41 * p.tick, 120.0, 1);
        EXPECT_EQ(QSet<QString>(macd.begin(), macd.end()).size(), macd.size()) << macd.join(' ').toStdString();
        for (const QString &label : macd)
            EXPECT_FALSE(label.startsWith(QLatin1String("-0")) && label.toDouble() == 0.0) << label.toStdString();
    }
}

// A pane of prices that knows its tick labels prices the market can quote:
// each label on the tick (102.435, never 102.437 on a tick of 0.005), inside
// the pane, each tick once, top to bottom, in the product's decimals; so in
// a pane upside down.
TEST(QdAxisLabels, PricePaneLabelsLieOnTheTick)
{
    for (const Product &p : kProducts) {
        SCOPED_TRACE(p.name);
        for (double ticks : {3.0, 12.0, 100.0, 0.5}) {
            for (double height : {60.0, 700.0}) {
                for (bool inverted : {false, true}) {
                    // A span that is no whole number of ticks, as a pane's
                    // margins make it.
                    const double low = p.price - ticks * p.tick - 0.37 * p.tick;
                    const double high = p.price + 0.21 * p.tick;
                    const int lines = QdAxisLabels::gridCount(height, 35.0, 1.0);
                    const std::vector<QdAxisLabels::Label> labels =
                        QdAxisLabels::onTick(inverted ? low : high, inverted ? high : low, lines, p.tick);
                    SCOPED_TRACE(testing::Message() << ticks << " ticks, " << height << " px, inverted " << inverted);
                    ASSERT_FALSE(labels.empty());
                    ASSERT_LE(int(labels.size()), std::max(lines, 1) + 1);
                    for (size_t i = 0; i < labels.size(); ++i) {
                        const double value = labels[i].value;
                        EXPECT_TRUE(PriceTickRule::isTickMultiple(value, p.tick, p.decimals)) << value;
                        EXPECT_GE(value, low);
                        EXPECT_LE(value, high);
                        EXPECT_EQ(QdAxisLabels::text(value, p.decimals), PriceText::fixed(value, p.decimals));
                        if (i > 0) {
                            EXPECT_TRUE(inverted ? value > labels[i - 1].value : value < labels[i - 1].value)
                                << labels[i - 1].value << " then " << value;
                        }
                    }
                }
            }
        }
    }
    // The pane: 102.437 was the label of a line between the ticks.
    for (const QdAxisLabels::Label &label : QdAxisLabels::onTick(102.46, 102.4, 7, 0.005))
        EXPECT_NE(QdAxisLabels::text(label.value, 3), "102.437");
}

TEST(QdAxisLabels, ZeroHasNoSign)
{
    EXPECT_EQ(QdAxisLabels::text(-0.0001, 1), "0.0");
    EXPECT_EQ(QdAxisLabels::text(-9.09e-13, 0), "0");
    EXPECT_EQ(QdAxisLabels::text(-0.06, 1), "-0.1");
    EXPECT_EQ(QdAxisLabels::text(-0.0, 3), "0.000");
}

// A K-line chart as the chart window builds it (price, volume, MACD) at
// 1920 x 1000 in the widget's own font: the bars of a quiet market on the
// product's tick, the price pane at the product's decimals.
struct WindowChart
{
    explicit WindowChart(const Product &p)
        : control(new QdBarWidgetControl(&parent))
    {
        control->getWidget()->resize(1920, 1000);
        std::shared_ptr<QdTimeScale> scale = daySessions(kFirstDay, 5);
        control->setTimeScale(scale);
        std::vector<QdBarType> list = minuteBars(kFirstDay, 600);
        for (size_t i = 0; i < list.size(); ++i) {
            const auto onTick = [&](int steps) { return p.price + steps * p.tick; };
            QdBarType &bar = list[i];
            bar.open = onTick(int(i * 7 % 13) - 6);
            bar.close = onTick(int(i * 5 % 11) - 5);
            bar.high = std::max(bar.open, bar.close) + p.tick;
            bar.low = std::min(bar.open, bar.close) - p.tick;
            bars->AddBar(bar);
        }
        control->setBars(bars);
        QdGraphParam price;
        price.type = QStringLiteral("BAR-PRICE-MA");
        price.precision = p.decimals;
        control->setGraphParam(0, price);
        for (const char *type : {"BAR-VO", "BAR-MACD"}) {
            QdGraphParam pane;
            pane.type = QString::fromLatin1(type);
            control->setGraphParam(control->getAxisCount(), pane);
        }
        control->updateData();
    }

    QdQuoteDisplayWidgetClass *widget() { return static_cast<QdQuoteDisplayWidgetClass *>(control->getWidget()); }
    const QdAxisClass &pane(int i) { return widget()->getView().document.axes[size_t(i)]; }

    QImage paint()
    {
        QImage image(widget()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(widget()->font());
        widget()->paintFrame(painter);
        return image;
    }

    // The lit columns of the label at height y: from the first to the last.
    static std::pair<int, int> litSpan(const QImage &image, int right, double y)
    {
        int first = -1;
        int last = -1;
        for (int x = 0; x < right; ++x) {
            for (int row = int(y) - 5; row <= int(y) + 5; ++row) {
                if (image.pixelColor(x, row).lightness() > 60) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }

    // The ink of each pixel column of the label at height y: the same text
    // at another fraction of a pixel up or down spreads the same ink.
    static std::vector<int> columnInk(const QImage &image, int right, double y)
    {
        std::vector<int> ink(size_t(std::max(right, 0)), 0);
        for (int x = 0; x < right; ++x) {
            for (int row = int(y) - 10; row <= int(y) + 10; ++row)
                ink[size_t(x)] += image.pixelColor(x, row).lightness();
        }
        return ink;
    }

    // Two texts differ where a glyph differs: some column of it holds far
    // more ink or far less; the same glyph a fraction of a pixel lower
    // holds the same ink.
    static bool sameText(const std::vector<int> &a, const std::vector<int> &b)
    {
        for (size_t x = 0; x < a.size(); ++x) {
            if (std::abs(a[x] - b[x]) > std::max(a[x], b[x]) / 6 + 30)
                return false;
        }
        return true;
    }

    // The ink of each label of the pane between its top and bottom ones.
    static std::vector<std::vector<int>> labels(const QImage &image, const QdAxisClass &pane)
    {
        const QRectF inner = pane.plotRect;
        const int lines = QdAxisLabels::gridCount(inner.height(), 35.0, 1.0);
        std::vector<std::vector<int>> shown;
        for (int k = 1; k < lines; ++k)
            shown.push_back(columnInk(image, int(inner.x()) - 5, k * inner.height() / lines + inner.y()));
        return shown;
    }

    QWidget parent;
    QdBarWidgetControl *control;
    std::shared_ptr<QdBarList> bars = std::make_shared<QdBarList>();
};

TEST(QdAxisLabels, ThePaintedColumnHoldsWholeDistinctLabels)
{
    for (const Product &p : kProducts) {
        SCOPED_TRACE(p.name);
        WindowChart chart(p);
        const QImage image = chart.paint();
        for (int index : {0, 2}) {
            const QdAxisClass &pane = chart.pane(index);
            ASSERT_GT(pane.plotRect.height(), 40) << index;
            const std::vector<std::vector<int>> shown = WindowChart::labels(image, pane);
            ASSERT_GE(shown.size(), 2u) << index;
            for (size_t i = 1; i < shown.size(); ++i)
                EXPECT_FALSE(WindowChart::sameText(shown[i], shown[i - 1]))
                    << "pane " << index << ", lines " << i << " and " << i + 1;
        }
        // The top price label is a whole price with its decimals, inside
        // the widget, not the price cut to its integer part.
        const QdAxisClass &price = chart.pane(0);
        const std::pair<int, int> lit = WindowChart::litSpan(image, int(price.plotRect.x()) - 5, price.plotRect.y());
        const QString whole = QString::number(p.price, 'f', p.decimals);
        const QFontMetricsF metrics(chart.widget()->font());
        EXPECT_GT(lit.first, 0);
        EXPECT_GE(lit.second - lit.first + 1, metrics.horizontalAdvance(whole) - metrics.horizontalAdvance("8"))
            << whole.toStdString();
    }
}

} // namespace
