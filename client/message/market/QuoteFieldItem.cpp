#include "message/market/QuoteFieldItem.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/PushValueReader.h"
#include "model/InstrumentQuoteModel.h"

namespace {

constexpr int turnoverCode = 12;
// Codes 51 to 70 are the five book levels, four codes per level.
constexpr int firstBookCode = 51;
constexpr int lastBookCode = 70;
constexpr int bookLevels = 5;

bool isSinglePrecisionCode(int code)
{
    if ((code >= 1 && code <= 6) || code == 8 || code == 15 || code == 16 || code == 91 || code == 92)
        return true;
    return code >= firstBookCode && code <= 69 && code % 2 == 1;
}

double reducedValue(int code, double raw)
{
    if (isSinglePrecisionCode(code))
        return double(float(raw));
    if (code == turnoverCode)
        return raw;
    return double(PushValueReader::truncatedInt32(raw));
}

using PriceField = float InstrumentQuoteModel::*;
using VolumeField = qint32 InstrumentQuoteModel::*;

const PriceField bidPrices[bookLevels] = {
    &InstrumentQuoteModel::bidPrice1, &InstrumentQuoteModel::bidPrice2, &InstrumentQuoteModel::bidPrice3,
    &InstrumentQuoteModel::bidPrice4, &InstrumentQuoteModel::bidPrice5};
const VolumeField bidVolumes[bookLevels] = {
    &InstrumentQuoteModel::bidVolume1, &InstrumentQuoteModel::bidVolume2, &InstrumentQuoteModel::bidVolume3,
    &InstrumentQuoteModel::bidVolume4, &InstrumentQuoteModel::bidVolume5};
const PriceField askPrices[bookLevels] = {
    &InstrumentQuoteModel::askPrice1, &InstrumentQuoteModel::askPrice2, &InstrumentQuoteModel::askPrice3,
    &InstrumentQuoteModel::askPrice4, &InstrumentQuoteModel::askPrice5};
const VolumeField askVolumes[bookLevels] = {
    &InstrumentQuoteModel::askVolume1, &InstrumentQuoteModel::askVolume2, &InstrumentQuoteModel::askVolume3,
    &InstrumentQuoteModel::askVolume4, &InstrumentQuoteModel::askVolume5};

} // namespace

QVector<QuoteFieldItem> QuoteFieldItem::listFromJson(const QJsonObject &quote)
{
    QVector<QuoteFieldItem> items;
    items.reserve(quote.size());
    for (auto it = quote.constBegin(); it != quote.constEnd(); ++it)
        items.append(fromPair(it.key().toInt(), MarketAnswerReader::readReal(it.value())));
    return items;
}

QuoteFieldItem QuoteFieldItem::fromPair(int code, double raw)
{
    QuoteFieldItem item;
    item.code = qint16(code);
    item.value = reducedValue(code, raw);
    return item;
}

void QuoteFieldItem::applyTo(InstrumentQuoteModel &quote) const
{
    const float price = float(value);
    const qint32 count = PushValueReader::truncatedInt32(value);
    switch (code) {
    case 1: quote.openPrice = price; return;
    case 2: quote.highestPrice = price; return;
    case 3: quote.lowestPrice = price; return;
    case 4: quote.preClosePrice = price; return;
    case 5: quote.lastPrice = price; return;
    case 6: quote.code6Price = price; return;
    case 11: quote.volume = count; return;
    case turnoverCode: quote.turnover = value; return;
    case 13: quote.openInterest = count; return;
    case 14: quote.preOpenInterest = count; return;
    case 15: quote.preSettlementPrice = price; return;
    case 16: quote.settlementPrice = price; return;
    case 41: quote.buyVolume = count; return;
    case 42: quote.sellVolume = count; return;
    case 91: quote.upperLimitPrice = price; return;
    case 92: quote.lowerLimitPrice = price; return;
    default:
        break;
    }
    if (code < firstBookCode || code > lastBookCode)
        return;
    const int level = (code - firstBookCode) / 4;
    switch ((code - firstBookCode) % 4) {
    case 0: quote.*bidPrices[level] = price; break;
    case 1: quote.*bidVolumes[level] = count; break;
    case 2: quote.*askPrices[level] = price; break;
    default: quote.*askVolumes[level] = count; break;
    }
}
