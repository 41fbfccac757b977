/*
 * Turns the "quote" object of a push into code-value items and writes each item into an
 * instrument's quote. Listing reads a pair, checks a price against the float range while it is
 * still a double, then reduces the value to its code's precision; applying picks the target field
 * by code alone. The code ranges in isSinglePrecisionCode, priceFieldName and applyTo have to
 * agree, since a price code missing from the first would be truncated to an integer before it
 * reached its float field.
 */
#include "message/market/QuoteFieldItem.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketPriceRange.h"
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
    // Code 8 is range-checked like the prices, so it can refuse a push although applyTo sets
    // nothing for it.
    if ((code >= 1 && code <= 6) || code == 8 || code == 15 || code == 16 || code == 91 || code == 92)
        return true;
    // Each level runs bid price, bid volume, ask price, ask volume from 51, so prices fall on odd
    // codes and 69 is the last of them.
    return code >= firstBookCode && code <= 69 && code % 2 == 1;
}

// The quote field a single-precision code sets, for the logs; none for code
// 8, which is carried and applied to nothing.
const char *priceFieldName(int code)
{
    switch (code) {
    case 1: return "openPrice";
    case 2: return "highestPrice";
    case 3: return "lowestPrice";
    case 4: return "preClosePrice";
    case 5: return "lastPrice";
    case 6: return "code6Price";
    case 15: return "preSettlementPrice";
    case 16: return "settlementPrice";
    case 91: return "upperLimitPrice";
    case 92: return "lowerLimitPrice";
    default:
        break;
    }
    static const char *const book[] = {"bidPrice1", "askPrice1", "bidPrice2", "askPrice2", "bidPrice3",
                                       "askPrice3", "bidPrice4", "askPrice4", "bidPrice5", "askPrice5"};
    // Even offsets are prices, two per level: code 57 has offset 6 and gives book[3], askPrice2.
    if (code >= firstBookCode && code <= lastBookCode && (code - firstBookCode) % 2 == 0)
        return book[(code - firstBookCode) / 2];
    return nullptr;
}

// The result is a double again, but holds only what the target field can hold, so the narrowing in
// applyTo loses nothing more. Turnover passes through whole because a float keeps only about seven
// digits.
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

// The four tables are indexed by level from 0, best level first; their order has to follow the
// code order, as applyTo computes the index.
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

bool QuoteFieldItem::listFromJson(const QJsonObject &quote, QVector<QuoteFieldItem> &items, QString &refusal)
{
    items.clear();
    items.reserve(quote.size());
    for (auto it = quote.constBegin(); it != quote.constEnd(); ++it) {
        const int code = it.key().toInt();
        const double raw = MarketAnswerReader::readReal(it.value());
        QuoteFieldItem item;
        if (!fromPair(code, raw, item)) {
            // One refused price drops the items already read too, so a caller never sees part of a
            // push.
            items.clear();
            refusal = refusalText(code, raw);
            return false;
        }
        items.append(item);
    }
    return true;
}

bool QuoteFieldItem::fromPair(int code, double raw, QuoteFieldItem &item)
{
    // Tested before reducedValue, because converting a double beyond the float range to float is
    // undefined in C++. On refusal the item is left untouched.
    if (isSinglePrecisionCode(code) && !MarketPriceRange::holdsPrice(raw))
        return false;
    item.code = qint16(code);
    item.value = reducedValue(code, raw);
    return true;
}

QString QuoteFieldItem::refusalText(int code, double raw)
{
    const char *field = priceFieldName(code);
    // Seventeen significant digits are enough to identify any double exactly in the log.
    return QStringLiteral("代码%1（%2）的价格%3超出浮点数所能表示的范围")
        .arg(code)
        .arg(field ? QString::fromLatin1(field) : QStringLiteral("无对应字段"))
        .arg(raw, 0, 'g', 17);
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
    // Takes the double itself; both price and count would cut the turnover short.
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
    // Keeps level within 0 to 4 for the tables below; code 0, from a key that is not a number,
    // ends here.
    if (code < firstBookCode || code > lastBookCode)
        return;
    // Code 64 has offset 13, so level 3 and remainder 1: bidVolume4.
    const int level = (code - firstBookCode) / 4;
    switch ((code - firstBookCode) % 4) {
    case 0: quote.*bidPrices[level] = price; break;
    case 1: quote.*bidVolumes[level] = count; break;
    case 2: quote.*askPrices[level] = price; break;
    default: quote.*askVolumes[level] = count; break;
    }
}
