/*
 * Checks the parameter sets a chart pane is built from: the indicator type, the optional title
 * caption, the instrument label and the number of decimals. Price panes run through a table of
 * periods, while the other panes are checked by index, both for the choices offered and for the
 * type an added pane starts with. No widget is created.
 */
#include "form/market/QuoteDisplay/QdPaneParams.h"

#include <gtest/gtest.h>

namespace {

TEST(QdPaneParams, KLinePaneTakesThePeriodTitleCaptionAndDecimals)
{
    InstrumentModel instrument;
    instrument.instrumentID = QStringLiteral("rb2405");
    instrument.instrumentName = QStringLiteral("螺纹钢2405");
    struct Case
    {
        int period;
        QString current;
        QString type;
        QString title;
    };
    // An empty current type falls back to BAR-PRICE-MA, and a set one is kept. Period 240 is the
    // case without a title.
    for (const Case &c : {Case{1, "", "BAR-PRICE-MA", "1分钟线"}, Case{120, "BAR-PRICE-BOLL", "BAR-PRICE-BOLL", "120分钟线"},
                          Case{240, "", "BAR-PRICE-MA", ""}, Case{1440, "", "BAR-PRICE-MA", "日线"},
                          Case{10080, "BAR-PRICE-ENE", "BAR-PRICE-ENE", "周线"}}) {
        const QuoteDisplay::QdGraphParam param = QdPaneParams::kLinePrice(c.current, c.period, instrument, 2);
        EXPECT_EQ(param.type, c.type) << c.period;
        EXPECT_EQ(param.params.value("cliptext"), c.title) << c.period;
        // value() gives an empty string for a missing key too, so only contains() shows that
        // period 240 leaves the caption out.
        EXPECT_EQ(param.params.contains("cliptext"), !c.title.isEmpty()) << c.period;
        EXPECT_EQ(param.params.value("ins"), QStringLiteral("rb2405 螺纹钢2405"));
        EXPECT_EQ(param.precision, 2);
        EXPECT_FALSE(param.inverted);
        EXPECT_EQ(param.weight, 0);
    }
    const QuoteDisplay::QdGraphParam trend = QdPaneParams::trendPrice(instrument, 1);
    EXPECT_EQ(trend.type, "TREND-PRICE");
    EXPECT_EQ(trend.params, (QMap<QString, QString>{{"ins", "rb2405 螺纹钢2405"}}));
}

TEST(QdPaneParams, PanesOfferOverlaysAboveAndIndicatorsBelow)
{
    EXPECT_EQ(QdPaneParams::paneChoices(0).size(), 4);
    EXPECT_EQ(QdPaneParams::paneChoices(1).front().type, "BAR-PRICE-MA");
    EXPECT_EQ(QdPaneParams::paneChoices(2).at(1).type, "BAR-MACD");
    // The flag decides pane 1 only between bar and trend volume; pane 2 yields BAR-MACD even with
    // false.
    EXPECT_EQ(QdPaneParams::addedPaneType(1, true), "BAR-VO");
    EXPECT_EQ(QdPaneParams::addedPaneType(1, false), "TREND-VO");
    EXPECT_EQ(QdPaneParams::addedPaneType(2, false), "BAR-MACD");
    EXPECT_EQ(QdPaneParams::addedPaneType(3, true), "BAR-KDJ");
    // Volumes are whole lots; indicators keep their decimals.
    for (const char *type : {"BAR-VO", "TREND-VO"})
        EXPECT_EQ(QdPaneParams::ofType(type).precision, 0) << type;
    EXPECT_EQ(QdPaneParams::ofType("BAR-MACD").precision, 1);
}

} // namespace
