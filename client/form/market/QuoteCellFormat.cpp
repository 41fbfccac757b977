/*
 * Turns quote numbers into a text and a colour for one table cell. Each formatter first sorts out
 * values that cannot be shown and returns the grey dash of absent(). Prices and changes then take
 * their colour from directionColour, while counts and turnover are yellow whatever their sign.
 * priceDecimals looks up the number of decimals that callers hand to price and change.
 */
#include "form/market/QuoteCellFormat.h"

#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "model/PriceText.h"

const QColor QuoteCellFormat::red(255, 60, 60);
const QColor QuoteCellFormat::green(0, 220, 0);
const QColor QuoteCellFormat::grey(160, 160, 160);
const QColor QuoteCellFormat::yellow(220, 220, 10);

QString QuoteCellFormat::listStyleSheet()
{
    // The text colour repeats the numbers of yellow; changing one does not change the other.
    return QStringLiteral("QTableView { background-color: black; color: rgb(220, 220, 10);"
                          " gridline-color: rgb(50, 50, 50); selection-background-color: rgb(40, 48, 72); }"
                          "QTableView QHeaderView::section { background-color: rgb(30, 30, 30); color: white;"
                          " border: 0; border-right: 1px solid rgb(50, 50, 50); border-bottom: 1px solid rgb(50, 50, 50); }"
                          "QTableView QTableCornerButton::section { background-color: rgb(30, 30, 30); border: 0; }");
}

QuoteCellFormat::Cell QuoteCellFormat::absent()
{
    return Cell{QStringLiteral("-"), grey};
}

QColor QuoteCellFormat::directionColour(double difference)
{
    if (difference > 0)
        return red;
    if (difference < 0)
        return green;
    return grey;
}

QuoteCellFormat::Cell QuoteCellFormat::price(float value, float preSettlement, bool combination, int decimals)
{
    if (isAbsentPrice(value))
        return absent();
    if (combination) {
        if (value >= InstrumentQuoteModel::absentPriceBound || preSettlement >= InstrumentQuoteModel::absentPriceBound)
            return absent();
    } else if (value <= 0 || !(value < InstrumentQuoteModel::absentPriceBound)) {
        return absent();
    }
    const QString text = PriceText::fixed(double(value), decimals);
    // Without a previous settlement price there is no direction to show.
    if (isAbsentPrice(preSettlement))
        return Cell{text, grey};
    return Cell{text, directionColour(double(value) - double(preSettlement))};
}

QuoteCellFormat::Cell QuoteCellFormat::change(const InstrumentQuoteModel &quote, int decimals, bool percent,
                                              bool combination)
{
    if (isAbsentPrice(quote.lastPrice) || isAbsentPrice(quote.preSettlementPrice))
        return absent();
    if (!combination && quote.lastPrice <= 0)
        return absent();
    // Both prices are widened to double before the subtraction. A last price of 3520 against 3500
    // gives 20 in red, and in percent 20 / 3500 = 0.0057, shown as "0.57%".
    const double difference = double(quote.lastPrice) - double(quote.preSettlementPrice);
    if (!percent) {
        if (difference >= 1e8)
            return absent();
        return Cell{PriceText::fixed(difference, decimals), directionColour(difference)};
    }
    // Zero is turned away here because the ratio below divides by it.
    if (quote.preSettlementPrice == 0)
        return absent();
    const double ratio = difference / double(quote.preSettlementPrice);
    if (!(ratio < 1e8))
        return absent();
    return Cell{QString::number(ratio * 100, 'f', 2) + QLatin1Char('%'), directionColour(ratio)};
}

QuoteCellFormat::Cell QuoteCellFormat::count(qint64 value, bool combinationVolume)
{
    // For a combination 99999998 is still shown and 99999999 becomes a dash.
    if (value < 0 || (combinationVolume && value > 99999998))
        return absent();
    return Cell{QString::number(value), yellow};
}

QuoteCellFormat::Cell QuoteCellFormat::turnover(double value)
{
    if (!(value >= 0))
        return absent();
    // 123456 becomes "12.35万" and 250000000 becomes "2.50亿". The negated test above also turns NaN
    // into a dash.
    if (value < 100000000.0)
        return Cell{QString::number(value / 10000.0, 'f', 2) + QStringLiteral("万"), yellow};
    return Cell{QString::number(value / 100000000.0, 'f', 2) + QStringLiteral("亿"), yellow};
}

QuoteCellFormat::Cell QuoteCellFormat::dayIncrease(const InstrumentQuoteModel &quote)
{
    if (quote.openInterest < 0 || quote.preOpenInterest < 0)
        return absent();
    // 1200 against 1500 gives "-300", in yellow like a rise.
    return Cell{QString::number(qint64(quote.openInterest) - qint64(quote.preOpenInterest)), yellow};
}

int QuoteCellFormat::priceDecimals(const QString &instrumentID)
{
    bool known = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentID, &known);
    if (!known)
        return PriceText::kUnknownDecimals;
    bool found = false;
    const ProductModel product = MarketProductManager::instance()->getProductModel(instrument, &found);
    // A known instrument without a product is still passed on, with an empty product, so PriceText
    // decides from the instrument's side.
    return PriceText::decimals(instrument, found ? product : ProductModel());
}
