/*
 * Fills K-line bars from a JSON tree or from single members handed over by a streaming pass, and
 * converts them to sinalKlineData. Both routes find a key's place in Field, pick the integer or
 * number reading by isNumberField() and store through set(), so they treat a value alike. Prices
 * stay doubles until the conversion; listFromKlines() drops bars whose prices a float cannot hold,
 * while a caller of read() has to ask priceBeyondAFloat() itself.
 */
#include "message/market/PushKlineBar.h"

#include "message/market/MarketPriceRange.h"
#include "model/sinalKlineData.h"

#include <QJsonArray>

#include <easylogging++.h>

#include <iterator>
#include <string_view>
#include <utility>

namespace {

// The bar's keys, in the order of its fields.
enum Field {
    KLineType,
    CustomValue,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    High,
    Open,
    Low,
    Close,
    Settlement,
    Volume,
    Turnover,
    Oi,
    EndDate,
    EndTime,
    FieldCount,
};

// The order must match Field, since a key's index is its enumerator. An entry left out would still
// compile and leave an empty key at the end.
constexpr std::string_view fieldKeys[FieldCount] = {
    "kLineType", "customValue", "year",     "month", "day", "hour",    "minute",  "second", "high",
    "open",      "low",         "close",    "settlement", "volume", "turnover", "oi", "endDate", "endTime",
};

bool isNumberField(int field)
{
    // High to Settlement is a range test, so the five prices must stay neighbours in Field. Volume
    // lies outside it and is read as an integer.
    return (field >= High && field <= Settlement) || field == Turnover || field == Oi;
}

int fieldOf(std::string_view key)
{
    for (int field = 0; field < FieldCount; ++field) {
        if (fieldKeys[field] == key)
            return field;
    }
    return -1;
}

} // namespace

// Integers are narrowed to the field's width by keeping the low bits.
void PushKlineBar::set(int field, qint64 whole, double number)
{
    // For example, a year of 40000 is stored as -25536 and a volume of 4294967297 as 1.
    switch (field) {
    case KLineType:
        kLineType = qint16(whole);
        return;
    case CustomValue:
        customValue = qint16(whole);
        return;
    case Year:
        year = qint16(whole);
        return;
    case Month:
        month = qint16(whole);
        return;
    case Day:
        day = qint16(whole);
        return;
    case Hour:
        hour = qint16(whole);
        return;
    case Minute:
        minute = qint16(whole);
        return;
    case Second:
        second = qint16(whole);
        return;
    case High:
        high = number;
        return;
    case Open:
        open = number;
        return;
    case Low:
        low = number;
        return;
    case Close:
        close = number;
        return;
    case Settlement:
        settlement = number;
        return;
    case Volume:
        volume = qint32(whole);
        return;
    case Turnover:
        turnover = number;
        return;
    case Oi:
        oi = number;
        return;
    case EndDate:
        endDate = qint32(whole);
        return;
    case EndTime:
        endTime = qint32(whole);
        return;
    default:
        return;
    }
}

PushKlineBar PushKlineBar::fromJson(const QJsonObject &bar)
{
    PushKlineBar result;
    for (int field = 0; field < FieldCount; ++field) {
        const QJsonValue value
            = bar.value(QLatin1String(fieldKeys[field].data(), int(fieldKeys[field].size())));
        // An absent key gives an undefined value, which both readings turn into 0.
        if (isNumberField(field))
            result.set(field, 0, PushValueReader::lenientNumber(value));
        else
            result.set(field, PushValueReader::lenientInt(value), 0.0);
    }
    return result;
}

void PushKlineBar::read(std::string_view key, const PushValueReader::Value &value)
{
    const int field = fieldOf(key);
    if (field < 0)
        return;
    if (isNumberField(field))
        set(field, 0, PushValueReader::lenientNumber(value));
    else
        set(field, PushValueReader::lenientInt(value), 0.0);
}

QVector<PushKlineBar> PushKlineBar::listFromKlines(const QJsonValue &klines)
{
    QVector<PushKlineBar> bars;
    const QJsonObject byKey = klines.toObject();
    if (byKey.isEmpty())
        return bars;
    const QJsonValue first = byKey.constBegin().value();
    if (!first.isArray())
        return bars;
    const QJsonArray elements = first.toArray();
    bars.reserve(elements.size());
    // Places count all elements, objects or not. In [bar, 5, bar with high 1e39] the 5 is passed
    // over without a log line, and the last is logged as element 3 with "high".
    for (int n = 0; n < elements.size(); ++n) {
        const QJsonValue element = elements.at(n);
        if (!element.isObject())
            continue;
        const PushKlineBar bar = fromJson(element.toObject());
        if (const char *price = bar.priceBeyondAFloat()) {
            logSkipped({n + 1, price});
            continue;
        }
        bars.append(bar);
    }
    return bars;
}

void PushKlineBar::logSkipped(const Skipped &skipped)
{
    LOG(ERROR) << QStringLiteral("K线推送的第%1根K线的%2超出浮点数所能表示的范围，已丢弃该K线")
                      .arg(skipped.element)
                      .arg(QLatin1String(skipped.price));
}

const char *PushKlineBar::priceBeyondAFloat() const
{
    // A bar with both high and low out of range is reported as "high", the first in this order.
    // Turnover and oi are left out because neither is converted to a float.
    const std::pair<const char *, double> prices[] = {
        {"high", high}, {"open", open}, {"low", low}, {"close", close}, {"settlement", settlement}};
    for (const auto &price : prices) {
        if (!MarketPriceRange::holdsPrice(price.second))
            return price.first;
    }
    return nullptr;
}

sinalKlineData PushKlineBar::toSinalKlineData(const QString &instrumentID, qint16 barCount) const
{
    sinalKlineData data;
    data.instrumentID = instrumentID;
    data.barCount = barCount;
    data.kLineType = kLineType;
    data.year = year;
    // Narrowed a second time, from 16 to 8 bits: a month of 268 becomes 12.
    data.month = qint8(month);
    data.day = qint8(day);
    data.hour = qint8(hour);
    data.minute = qint8(minute);
    data.second = qint8(second);
    // Not checked here: the prices must already have passed priceBeyondAFloat(), as converting a
    // double outside a float's range is undefined.
    data.high = float(high);
    data.open = float(open);
    data.low = float(low);
    data.close = float(close);
    data.settlement = float(settlement);
    data.volume = volume;
    data.turnover = turnover;
    // Cut toward zero, unlike the integer fields, which are rounded on reading: 1234.9 becomes
    // 1234.
    data.oi = PushValueReader::truncatedInt32(oi);
    data.endDate = endDate;
    data.endTime = endTime;
    return data;
}
