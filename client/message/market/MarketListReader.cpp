#include "message/market/MarketListReader.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketOuterKey.h"

#include <QJsonArray>

#include <easylogging++.h>

#include <cmath>
#include <utility>

namespace {

constexpr int maxTickDecimals = 6;

QString text(const QJsonObject &object, const char *key)
{
    return MarketMessageBase::readText(object.value(QLatin1String(key)));
}

qint32 integer(const QJsonObject &object, const char *key)
{
    return MarketMessageBase::readInt(object.value(QLatin1String(key)));
}

double real(const QJsonObject &object, const char *key)
{
    return MarketAnswerReader::readReal(object.value(QLatin1String(key)));
}

// A time "hh:mm" as the number hhmm; 0 when it is not a number.
qint16 timeOfDay(QString part)
{
    return part.remove(QLatin1Char(':')).toShort();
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

QList<InstrumentModel> MarketListReader::readInstruments(QJsonObject &data,
                                                         const QString &arrayKey,
                                                         InstrumentKeys keys)
{
    // Each element leaves the list, last first, once its record is built, so
    // the records take the memory the parsed elements give back. Built beside
    // the whole parsed list, a list at its cap needed some 50 MB of fresh
    // pages more, and a fresh page costs far more than the record written
    // into it.
    QJsonArray array = data.value(arrayKey).toArray();
    data.remove(arrayKey);
    QList<InstrumentModel> records;
    while (!array.isEmpty()) {
        records.prepend(readInstrument(std::as_const(array).last().toObject(), keys));
        array.removeLast();
    }
    return records;
}

InstrumentModel MarketListReader::readInstrument(const QJsonObject &element, InstrumentKeys keys)
{
    const bool outer = keys == OuterKeys || keys == OuterMainKeys;
    InstrumentModel record;
    record.instrumentID = text(element, "instrumentID");
    record.productID = text(element, "productID");
    record.exchange = text(element, "exchange");
    if (outer) {
        record.instrumentID = MarketOuterKey::join(record.instrumentID, record.exchange);
        record.productID = MarketOuterKey::join(record.productID, record.exchange);
        record.outer = true;
    }
    record.volumeMultiple = integer(element, "volumeMultiple");
    record.priceTick = real(element, "priceTick");
    record.tickDecimals = decimalsOfTick(record.priceTick);
    record.instrumentName = text(element, "instrumentName");
    if (keys == ContinuousMainKeys) {
        record.productClass = QStringLiteral("888");
        record.category = InstrumentModel::ContinuousMain;
    } else {
        record.productClass = text(element, "productClass");
    }
    record.deliveryYear = integer(element, "deliveryYear");
    record.deliveryMonth = integer(element, "deliveryMonth");
    record.maxMarketOrderVolume = integer(element, "maxMarketOrderVolume");
    record.minMarketOrderVolume = integer(element, "minMarketOrderVolume");
    record.maxLimitOrderVolume = integer(element, "maxLimitOrderVolume");
    record.minLimitOrderVolume = integer(element, "minLimitOrderVolume");
    record.createDate = text(element, "createDate");
    record.openDate = text(element, "openDate");
    record.expireDate = text(element, "expireDate");
    record.startDelivDate = text(element, "startDelivDate");
    record.endDelivDate = text(element, "endDelivDate");
    record.longMarginRatio = real(element, "longMarginRatio");
    record.shortMarginRatio = real(element, "shortMarginRatio");
    if (keys == OuterMainKeys)
        return record;
    record.strikePrice = real(element, "strikePrice");
    record.optionType = text(element, "optionType");
    record.underlyingInstrumentID = text(element, "underlyingInstrumentID");
    record.underlyingMultiple = real(element, "underlyingMultiple");
    record.underlyingProductID = text(element, "underlyingProductID");
    record.combinationType = text(element, "combinationType");
    record.formattedInstrumentID = text(element, "formattedInstrumentID");
    if (keys == ContinuousMainKeys)
        record.realInstrumentID = text(element, "realInstrumentID");
    return record;
}

QList<ProductModel> MarketListReader::readProducts(const QJsonObject &data, const QString &arrayKey,
                                                   bool outer)
{
    const QJsonArray array = data.value(arrayKey).toArray();
    QList<ProductModel> records;
    records.reserve(array.size());
    for (const QJsonValue &element : array)
        records.append(readProduct(element.toObject(), outer));
    return records;
}

ProductModel MarketListReader::readProduct(const QJsonObject &element, bool outer)
{
    ProductModel record;
    record.productID = text(element, "productID");
    record.name = text(element, "name");
    record.exchange = text(element, "exchange");
    if (outer)
        record.productID = MarketOuterKey::join(record.productID, record.exchange);
    record.valid = true;
    record.tick = float(real(element, "tick"));
    record.tickDecimals = decimalsOfTick(record.tick);
    record.outer = outer;
    const QJsonArray tradeTime = element.value(QLatin1String("tradeTime")).toArray();
    for (const QJsonValue &entry : tradeTime)
        readTradeTime(MarketMessageBase::readText(entry), record);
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

QList<ExchangeModel> MarketListReader::readExchanges(const QJsonObject &data, bool outer)
{
    const QJsonArray array = data.value(QLatin1String("exchangeList")).toArray();
    QList<ExchangeModel> records;
    records.reserve(array.size());
    for (const QJsonValue &value : array) {
        const QJsonObject element = value.toObject();
        ExchangeModel record;
        record.code = text(element, "code");
        record.name = text(element, "name");
        if (outer) {
            record.simplifiedName = text(element, "simplifiedName");
            record.outer = true;
        }
        records.append(record);
    }
    return records;
}
