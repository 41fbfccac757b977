/*
 * Turns raw quote numbers into the text and colour tone of a panel value. The price methods share
 * one path: absent values are sorted out first, then the number is formatted, and the tone follows
 * from the difference to the previous settlement. The volume methods return plain text or a share
 * and treat negative input as absent.
 */
#include "form/market/QuoteSnapshotFormat.h"

#include "model/InstrumentQuoteModel.h"
#include "model/PriceText.h"

#include <cmath>

namespace {
// Differences up to this size count as unchanged, so float rounding does not colour a price.
const float kTolerance = 0.0001f;
} // namespace

int QuoteSnapshotFormat::clampDecimals(int decimals)
{
    return qBound(0, decimals, 10);
}

bool QuoteSnapshotFormat::isAbsentPrice(float price, bool combination)
{
    // NaN has to be caught here, because the comparisons below are false for it and would report
    // it as present.
    if (price == InstrumentQuoteModel::absentPrice || !std::isfinite(price))
        return true;
    // A combination's price is a difference between its legs and can be zero or negative, so only
    // the upper bound applies.
    if (combination)
        return double(price) >= InstrumentQuoteModel::absentPriceBound;
    return price <= 0 || double(price) >= InstrumentQuoteModel::absentPriceBound;
}

bool QuoteSnapshotFormat::isAbsentSettlement(float preSettlement)
{
    // The combination rule is used for every instrument, so a negative settlement counts as
    // present; that rule would accept 0, which is therefore tested separately.
    return preSettlement == 0 || isAbsentPrice(preSettlement, true);
}

QuoteSnapshotFormat::Tone QuoteSnapshotFormat::toneOf(float difference)
{
    if (difference > kTolerance)
        return Tone::Up;
    if (difference < -kTolerance)
        return Tone::Down;
    return Tone::Flat;
}

QuoteSnapshotFormat::Value QuoteSnapshotFormat::price(float price, float preSettlement, bool combination,
                                                      int decimals)
{
    if (isAbsentPrice(price, combination))
        return Value{QStringLiteral("-"), Tone::Absent};
    const QString text = PriceText::fixed(double(price), clampDecimals(decimals));
    // The price itself is known, so its text stays and only the comparison is dropped.
    if (isAbsentSettlement(preSettlement))
        return Value{text, Tone::Flat};
    return Value{text, toneOf(price - preSettlement)};
}

QuoteSnapshotFormat::Value QuoteSnapshotFormat::change(float last, float preSettlement, bool combination,
                                                       int decimals)
{
    if (isAbsentPrice(last, combination) || isAbsentSettlement(preSettlement))
        return Value{QStringLiteral("-"), Tone::Absent};
    const float difference = last - preSettlement;
    return Value{PriceText::fixed(double(difference), clampDecimals(decimals)), toneOf(difference)};
}

QuoteSnapshotFormat::Value QuoteSnapshotFormat::changePercent(float last, float preSettlement, bool combination)
{
    if (isAbsentPrice(last, combination) || isAbsentSettlement(preSettlement))
        return Value{QStringLiteral("-"), Tone::Absent};
    const float difference = last - preSettlement;
    // Only the figure is given up here; the tone still shows the direction of the change.
    if (std::fabs(preSettlement) < 0.001f)
        return Value{QStringLiteral("--"), toneOf(difference)};
    // A last price of 3570 against a settlement of 3500 gives 70 / 3500 * 100, shown as 2.00%.
    const float percent = difference / preSettlement * 100;
    return Value{QString::number(double(percent), 'f', 2) + QLatin1Char('%'), toneOf(difference)};
}

QString QuoteSnapshotFormat::levelVolume(int volume)
{
    return volume < 0 ? QStringLiteral("--") : QString::number(volume);
}

QString QuoteSnapshotFormat::openInterest(int openInterest, bool fullFill)
{
    if (openInterest < 0)
        return fullFill ? QStringLiteral("--") : QStringLiteral("-");
    return QString::number(openInterest);
}

QString QuoteSnapshotFormat::volume(int volume, bool combination)
{
    if ((combination && volume > 99999998) || volume < 0)
        return QStringLiteral("--");
    return QString::number(volume);
}

int QuoteSnapshotFormat::bidShare(int bidVolume, int askVolume)
{
    if (bidVolume < 0 || askVolume < 0)
        return -1;
    // Adding as double keeps two large volumes from overflowing int. A bid volume of 1 and an ask
    // volume of 2 give 33.3, cut to 33.
    const double total = double(bidVolume) + double(askVolume);
    if (total <= 0)
        return -1;
    return int(double(bidVolume) / total * 100);
}

QColor QuoteSnapshotFormat::colour(Tone tone)
{
    switch (tone) {
    case Tone::Up:
        return QColor(255, 0, 0);
    case Tone::Down:
        return QColor(85, 255, 0);
    case Tone::Flat:
        return QColor(255, 255, 255);
    // Leaves the switch for the grey below, which also gives the function a result for a value
    // outside the enum.
    case Tone::Absent:
        break;
    }
    return QColor(160, 160, 160);
}
