#include "message/market/MarketListReader.h"

#include "message/market/MarketListElement.h"
#include "message/market/MarketOuterKey.h"
#include "message/market/MarketPriceRange.h"

#include <QStringList>

#include <easylogging++.h>

#include <cmath>
#include <string_view>

namespace {

constexpr int maxTickDecimals = 6;

// A time "hh:mm" as the number hhmm; 0 when it is not a number.
qint16 timeOfDay(QString part)
{
    return part.remove(QLatin1Char(':')).toShort();
}

// A tick or price of a record, or 0 (as a missing key gives) when the value
// is beyond what the records can hold (MarketPriceRange): the record stays,
// and its callers take it as one without a valid tick or price.
double heldOrAbsent(const MarketListElement &element, std::string_view key, bool tick, const QString &record)
{
    const double value = element.real(key);
    if (tick ? MarketPriceRange::holdsTick(value) : MarketPriceRange::holdsPrice(value))
        return value;
    LOG(ERROR) << QStringLiteral("%1的%2的值%3超出浮点数所能表示的范围，按缺失处理")
                      .arg(record, QLatin1String(key.data(), int(key.size())))
                      .arg(value, 0, 'g', 17);
    return 0.0;
}

} // namespace

quint8 MarketListReader::decimalsOfTick(double tick)
{
    if (!std::isfinite(tick) || tick <= 0.0)
        return 0;
    // Printing at the widest precision rounds away the binary noise of a tick
    // narrowed to float (0.2f prints as 0.200000); the trailing zeros are not
    // needed to write the tick.
    const QString printed = QString::number(tick, 'f', maxTickDecimals);
    int decimals = maxTickDecimals;
    while (decimals > 0 && printed.at(printed.size() - maxTickDecimals - 1 + decimals) == '0')
        --decimals;
    return quint8(decimals);
}

InstrumentModel MarketListReader::readInstrument(const MarketListElement &element, InstrumentKeys keys)
{
    const bool outer = keys == OuterKeys || keys == OuterMainKeys;
    InstrumentModel record;
    record.instrumentID = element.text("instrumentID");
    record.productID = element.sharedText("productID");
    record.exchange = element.sharedText("exchange");
    if (outer) {
        record.instrumentID = MarketOuterKey::join(record.instrumentID, record.exchange);
        record.productID = MarketOuterKey::join(record.productID, record.exchange);
        record.outer = true;
    }
    record.volumeMultiple = element.integer("volumeMultiple");
    record.priceTick = heldOrAbsent(element, "priceTick", true, record.instrumentID);
    record.tickDecimals = decimalsOfTick(record.priceTick);
    record.instrumentName = element.text("instrumentName");
    if (keys == ContinuousMainKeys) {
        record.productClass = QStringLiteral("888");
        record.category = InstrumentModel::ContinuousMain;
    } else {
        record.productClass = element.sharedText("productClass");
    }
    record.deliveryYear = element.integer("deliveryYear");
    record.deliveryMonth = element.integer("deliveryMonth");
    record.maxMarketOrderVolume = element.integer("maxMarketOrderVolume");
    record.minMarketOrderVolume = element.integer("minMarketOrderVolume");
    record.maxLimitOrderVolume = element.integer("maxLimitOrderVolume");
    record.minLimitOrderVolume = element.integer("minLimitOrderVolume");
    record.createDate = element.sharedText("createDate");
    record.openDate = element.sharedText("openDate");
    record.expireDate = element.sharedText("expireDate");
    record.startDelivDate = element.sharedText("startDelivDate");
    record.endDelivDate = element.sharedText("endDelivDate");
    record.longMarginRatio = element.real("longMarginRatio");
    record.shortMarginRatio = element.real("shortMarginRatio");
    if (keys == OuterMainKeys)
        return record;
    record.strikePrice = heldOrAbsent(element, "strikePrice", false, record.instrumentID);
    record.optionType = element.sharedText("optionType");
    record.underlyingInstrumentID = element.sharedText("underlyingInstrumentID");
    record.underlyingMultiple = element.real("underlyingMultiple");
    record.underlyingProductID = element.sharedText("underlyingProductID");
    record.combinationType = element.sharedText("combinationType");
    record.formattedInstrumentID = element.text("formattedInstrumentID");
    if (keys == ContinuousMainKeys)
        record.realInstrumentID = element.text("realInstrumentID");
    return record;
}

ProductModel MarketListReader::readProduct(const MarketListElement &element, bool outer)
{
    ProductModel record;
    record.productID = element.sharedText("productID");
    record.name = element.text("name");
    record.exchange = element.sharedText("exchange");
    if (outer)
        record.productID = MarketOuterKey::join(record.productID, record.exchange);
    record.valid = true;
    record.tick = float(heldOrAbsent(element, "tick", true, record.productID));
    record.tickDecimals = decimalsOfTick(record.tick);
    record.outer = outer;
    for (const QString &entry : element.texts("tradeTime"))
        readTradeTime(entry, record);
    return record;
}

// An entry "hh:mm-hh:mm,night,flag" (21:00-23:00,1,0) becomes one segment. An
// entry without a time range is skipped, since a made-up session would let
// orders and charts treat the product as trading at midnight; a missing night
// or flag part counts as 0.
void MarketListReader::readTradeTime(const QString &entry, ProductModel &product)
{
    const QStringList parts = entry.split(QLatin1Char(','));
    const QStringList range = parts.at(0).split(QLatin1Char('-'));
    if (range.size() < 2) {
        LOG(ERROR) << QStringLiteral("品种%1的交易时段\"%2\"没有起止时间，已忽略")
                          .arg(product.productID, entry);
        return;
    }
    if (parts.size() < 3)
        LOG(ERROR) << QStringLiteral("品种%1的交易时段\"%2\"缺少夜盘或标志字段，按0处理")
                          .arg(product.productID, entry);
    ProductTradeTimeSegment segment;
    segment.startTime = timeOfDay(range.at(0));
    segment.endTime = timeOfDay(range.at(1));
    segment.night = qint8(parts.size() > 1 ? parts.at(1).toShort() : 0);
    segment.flag = qint8(parts.size() > 2 ? parts.at(2).toShort() : 0);
    product.tradeTime.append(segment);
}

ExchangeModel MarketListReader::readExchange(const MarketListElement &element, bool outer)
{
    ExchangeModel record;
    record.code = element.text("code");
    record.name = element.text("name");
    if (outer) {
        record.simplifiedName = element.text("simplifiedName");
        record.outer = true;
    }
    return record;
}
