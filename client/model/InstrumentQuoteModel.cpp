#include "model/InstrumentQuoteModel.h"

#include "util/StringUtil.h"

namespace {

bool belowAbsentBound(float price)
{
    return static_cast<double>(price) < InstrumentQuoteModel::absentPriceBound;
}

// Combination prices are spreads and may be zero or negative; only the absent
// marker is refused.
void takeCombinationPrice(float &mine, float theirs)
{
    if (belowAbsentBound(theirs))
        mine = theirs;
}

// Read as unsigned so that a negative (absent) volume is never taken.
void takeCombinationVolume(qint32 &mine, qint32 theirs)
{
    if (static_cast<quint32>(theirs) <= 99999998u)
        mine = theirs;
}

// An ordinary price is taken only when it is a real one: a quote that lacks a
// price (1e8) must not wipe the price this quote already knows.
void takePrice(float &mine, float theirs)
{
    if (theirs > 0.0f && belowAbsentBound(theirs))
        mine = theirs;
}

void takeVolume(qint32 &mine, qint32 theirs)
{
    if (theirs >= 0)
        mine = theirs;
}

} // namespace

bool InstrumentQuoteModel::mergeQuote(const InstrumentQuoteModel &other)
{
    if (instrumentID.isEmpty())
        instrumentID = other.instrumentID;
    updateTime = other.updateTime;
    clearFlag = other.clearFlag;

    const bool combination = StringUtil::isCombinationInstrumentID(instrumentID);
    const auto price = combination ? takeCombinationPrice : takePrice;
    price(openPrice, other.openPrice);
    price(highestPrice, other.highestPrice);
    price(lowestPrice, other.lowestPrice);
    price(code6Price, other.code6Price);
    price(lastPrice, other.lastPrice);
    price(preClosePrice, other.preClosePrice);
    price(preSettlementPrice, other.preSettlementPrice);
    price(settlementPrice, other.settlementPrice);
    price(upperLimitPrice, other.upperLimitPrice);
    price(lowerLimitPrice, other.lowerLimitPrice);
    price(bidPrice1, other.bidPrice1);
    price(askPrice1, other.askPrice1);

    if (combination) {
        // The server sends no meaningful totals for combinations.
        takeCombinationVolume(buyVolume, other.buyVolume);
        takeCombinationVolume(sellVolume, other.sellVolume);
        takeCombinationVolume(bidVolume1, other.bidVolume1);
        takeCombinationVolume(askVolume1, other.askVolume1);
        return true;
    }

    if (other.turnover > 0.0)
        turnover = other.turnover;
    takeVolume(volume, other.volume);
    takeVolume(openInterest, other.openInterest);
    takeVolume(buyVolume, other.buyVolume);
    takeVolume(sellVolume, other.sellVolume);
    takeVolume(preOpenInterest, other.preOpenInterest);
    takeVolume(bidVolume1, other.bidVolume1);
    takeVolume(askVolume1, other.askVolume1);
    return true;
}
