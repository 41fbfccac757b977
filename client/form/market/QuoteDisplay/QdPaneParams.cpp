/*
 * Builds the parameter records for chart panes and names the graph types a pane can take. ofType
 * makes the bare record; kLinePrice and trendPrice start from it and add caption, precision and
 * tick. The functions keep no state of their own, so a caller passes in the current type, period
 * and decimals each time.
 */
#include "form/market/QuoteDisplay/QdPaneParams.h"

#include "model/PriceTickRule.h"

using QuoteDisplay::QdGraphParam;

QdGraphParam QdPaneParams::ofType(const QString &type)
{
    QdGraphParam param;
    param.type = type;
    // Volumes are whole lots: their column takes decimals only where its
    // lines would otherwise read alike.
    if (type == QLatin1String("BAR-VO") || type == QLatin1String("TREND-VO"))
        param.precision = 0;
    return param;
}

QList<QdPaneParams::Choice> QdPaneParams::paneChoices(int pane)
{
    if (pane > 1)
        return {{QStringLiteral("KDJ"), QStringLiteral("BAR-KDJ")},
                {QStringLiteral("MACD"), QStringLiteral("BAR-MACD")},
                {QStringLiteral("RSI"), QStringLiteral("BAR-RSI")}};
    return {{QStringLiteral("MA"), QStringLiteral("BAR-PRICE-MA")},
            {QStringLiteral("BOLL"), QStringLiteral("BAR-PRICE-BOLL")},
            {QStringLiteral("EXPMA"), QStringLiteral("BAR-PRICE-EXPMA")},
            {QStringLiteral("ENE"), QStringLiteral("BAR-PRICE-ENE")}};
}

QString QdPaneParams::addedPaneType(int pane, bool kLineChart)
{
    if (pane == 1)
        return kLineChart ? QStringLiteral("BAR-VO") : QStringLiteral("TREND-VO");
    if (pane == 2)
        return QStringLiteral("BAR-MACD");
    return QStringLiteral("BAR-KDJ");
}

QString QdPaneParams::periodTitle(int kLineType)
{
    // Periods count minutes: 1440 is one day (24 * 60) and 10080 is seven of them.
    if (kLineType == 1440)
        return QStringLiteral("日线");
    if (kLineType == 10080)
        return QStringLiteral("周线");
    // 5 gives "5分钟线", while 240 falls through to the empty title.
    if (kLineType <= 120)
        return QStringLiteral("%1分钟线").arg(kLineType);
    return QString();
}

QString QdPaneParams::caption(const InstrumentModel &instrument)
{
    // The two-argument arg fills both places in one pass, so a percent sign inside the id is not
    // taken for a placeholder.
    return QStringLiteral("%1 %2").arg(instrument.instrumentID, instrument.instrumentName);
}

QdGraphParam QdPaneParams::kLinePrice(const QString &currentType, int kLineType, const InstrumentModel &instrument,
                                      int decimals)
{
    QdGraphParam price = ofType(currentType.isEmpty() ? QStringLiteral("BAR-PRICE-MA") : currentType);
    // An empty title leaves the "cliptext" key out altogether instead of storing an empty text.
    const QString title = periodTitle(kLineType);
    if (!title.isEmpty())
        price.params.insert(QStringLiteral("cliptext"), title);
    price.params.insert(QStringLiteral("ins"), caption(instrument));
    // Precision and tick come from the same decimals and must change together, here and in
    // trendPrice.
    price.precision = decimals;
    price.tick = PriceTickRule::exactTick(instrument.priceTick, decimals);
    return price;
}

QdGraphParam QdPaneParams::trendPrice(const InstrumentModel &instrument, int decimals)
{
    QdGraphParam trend = ofType(QStringLiteral("TREND-PRICE"));
    trend.params.insert(QStringLiteral("ins"), caption(instrument));
    trend.precision = decimals;
    trend.tick = PriceTickRule::exactTick(instrument.priceTick, decimals);
    return trend;
}
