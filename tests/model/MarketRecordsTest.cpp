/*
 * Pins the default values of the market data records and the two text conversions of
 * InstrumentDealDetailModel. The default tests only construct records and read them, apart from
 * one copy that is changed to show its legs are independent. The conversion tests run tables
 * through the static functions, and the time conversion is also compared with QTime over a grid of
 * values.
 */
#include "model/CombinationInstrumentModel.h"
#include "model/ExchangeModel.h"
#include "model/InstrumentDealDetailModel.h"
#include "model/InstrumentModel.h"
#include "model/OptionInstrumentModel.h"
#include "model/ProductModel.h"
#include "model/QuoteServerStatusModel.h"
#include "model/sinalKlineData.h"

#include <QTime>

#include <gtest/gtest.h>

TEST(MarketRecordsTest, InstrumentDefaults)
{
    const InstrumentModel m;
    EXPECT_TRUE(m.instrumentID.isEmpty());
    EXPECT_TRUE(m.productID.isEmpty());
    EXPECT_TRUE(m.exchange.isEmpty());
    EXPECT_EQ(m.volumeMultiple, 0);
    EXPECT_EQ(m.priceTick, 0.0);
    EXPECT_EQ(m.tickDecimals, 0);
    EXPECT_EQ(m.deliveryYear, 0);
    EXPECT_EQ(m.maxLimitOrderVolume, 0);
    EXPECT_EQ(m.longMarginRatio, 0.0);
    // Strike price and underlying multiple start at -1, unlike the other numbers here, so 0 is not
    // their default.
    EXPECT_EQ(m.strikePrice, -1.0);
    EXPECT_EQ(m.underlyingMultiple, -1.0);
    EXPECT_FALSE(m.outer);
    EXPECT_EQ(m.category, 0);
    // The numbers behind the enumerators are pinned, so inserting or reordering one shows up. The
    // default category 0 comes before Option.
    EXPECT_EQ(int(InstrumentModel::Option), 1);
    EXPECT_EQ(int(InstrumentModel::OtherProductClass), 4);
}

TEST(MarketRecordsTest, ProductDefaultIsTheNotFoundRecord)
{
    const ProductModel p;
    EXPECT_FALSE(p.valid);
    EXPECT_TRUE(p.productID.isEmpty());
    EXPECT_EQ(p.tick, 0.0f);
    EXPECT_EQ(p.tickDecimals, 0);
    EXPECT_TRUE(p.tradeTime.isEmpty());
    EXPECT_EQ(p.tradeStatus, 0);
    EXPECT_FALSE(p.outer);

    const ProductTradeTimeSegment s;
    EXPECT_EQ(s.startTime, 0);
    EXPECT_EQ(s.endTime, 0);
    EXPECT_EQ(s.flag, 0);
    EXPECT_EQ(s.night, 0);
}

TEST(MarketRecordsTest, CombinationLegsDefaultToEmptyInstruments)
{
    const CombinationInstrumentModel c;
    EXPECT_EQ(c.priceTick, 0.0);
    EXPECT_EQ(c.volumeMultiple, 0);
    EXPECT_TRUE(c.leg1.instrumentID.isEmpty());
    // A strike of -1 in a leg shows that legs get InstrumentModel's own defaults and are not just
    // zero-filled.
    EXPECT_EQ(c.leg2.strikePrice, -1.0);

    // Copies are independent values.
    CombinationInstrumentModel copy = c;
    copy.leg1.instrumentID = QStringLiteral("rb2405");
    EXPECT_TRUE(c.leg1.instrumentID.isEmpty());
}

TEST(MarketRecordsTest, OtherRecordDefaults)
{
    const ExchangeModel e;
    EXPECT_TRUE(e.code.isEmpty() && e.name.isEmpty() && e.simplifiedName.isEmpty());
    EXPECT_FALSE(e.outer);

    const QuoteServerStatusModel q;
    EXPECT_EQ(q.year, 0);
    EXPECT_EQ(q.millisecond, 0);
    EXPECT_EQ(q.period, 0);
    EXPECT_TRUE(q.tradingDay.isEmpty());

    const sinalKlineData k;
    EXPECT_TRUE(k.instrumentID.isEmpty());
    EXPECT_EQ(k.barCount, 0);
    EXPECT_EQ(k.close, 0.0f);
    EXPECT_EQ(k.oi, 0);
    EXPECT_EQ(k.turnover, 0.0);

    const InstrumentDealDetailModel d;
    EXPECT_EQ(d.tradingTime, 0);
    // The text is not derived from the number on construction: tradingTimeTextOf(0) would give
    // "00:00:00", while a new record holds an empty text.
    EXPECT_TRUE(d.tradingTimeText.isEmpty());
    EXPECT_TRUE(d.propertyText.isEmpty());
    EXPECT_EQ(d.tradingPrice, 0.0);

    EXPECT_TRUE(OptionInstrumentModel().instrumentID.isEmpty());
}

TEST(MarketRecordsTest, DealTradingTimeText)
{
    const struct
    {
        // The time is a decimal number read as hhmmss, so 93005 is 09:30:05 and 5 is 00:00:05.
        // Hour 24, minute 60, second 60, negative numbers and seven digits all give an empty text.
        qint32 tradingTime;
        const char *text;
    } cases[] = {
        {93005, "09:30:05"}, {0, "00:00:00"},  {235959, "23:59:59"}, {5, "00:00:05"},
        {240000, ""},        {126000, ""},     {120060, ""},         {-1, ""},
        {1000000, ""},       {-93005, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InstrumentDealDetailModel::tradingTimeTextOf(c.tradingTime),
                  QString::fromUtf8(c.text))
            << c.tradingTime;
    // The rule is QTime's reading of the number as "hhmmss", at every
    // boundary of its parts.
    for (int hour = 0; hour <= 99; ++hour) {
        // With hours 0 to 99 this makes 100 x 8 x 5 = 4000 numbers, on both sides of each limit.
        for (int minute : {0, 1, 9, 10, 58, 59, 60, 99}) {
            for (int second : {0, 7, 59, 60, 99}) {
                // For example, hour 9, minute 10 and second 7 give 91007.
                const qint32 tradingTime = hour * 10000 + minute * 100 + second;
                // Padding to six digits is needed because "hhmmss" expects two digits for each
                // part: 91007 becomes "091007" and 7 becomes "000007".
                const QTime time = QTime::fromString(QStringLiteral("%1").arg(tradingTime, 6, 10, QLatin1Char('0')),
                                                     QStringLiteral("hhmmss"));
                // An impossible time expects QString(), which compares equal to any empty string,
                // null or not.
                EXPECT_EQ(InstrumentDealDetailModel::tradingTimeTextOf(tradingTime),
                          time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString())
                    << tradingTime;
            }
        }
    }
}

TEST(MarketRecordsTest, DealPropertyText)
{
    // Codes 0 to 4 have their own text and the others tried share one fallback. The rows 5 and -1
    // sit just outside either end, so a lookup by index has to check both bounds.
    const struct
    {
        qint32 property;
        const char *text;
    } cases[] = {
        {0, "双开"}, {1, "开仓"}, {2, "平仓"}, {3, "换手"},
        {4, "双平"}, {5, "未知"}, {7, "未知"}, {-1, "未知"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InstrumentDealDetailModel::propertyTextOf(c.property), QString::fromUtf8(c.text))
            << c.property;
}
