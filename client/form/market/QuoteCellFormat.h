#pragma once

#include "model/InstrumentQuoteModel.h"

#include <QColor>
#include <QString>

// Text and colour of the quote cells of the market views. Prices compare
// with the previous settlement price; an absent value (a price of exactly
// 1e8, a count below 0) is "-" in grey whatever the column, never a number
// and never red or green. Any thread.
class QuoteCellFormat
{
public:
    struct Cell
    {
        QString text;
        QColor colour;

        bool operator==(const Cell &other) const { return text == other.text && colour == other.colour; }
    };

    static const QColor red;
    static const QColor green;
    static const QColor grey;
    static const QColor yellow;

    // The quote lists' look: the cell colours above are made for a black
    // list, and a selected row keeps its own text colour over a dark
    // highlight.
    static QString listStyleSheet();

    static bool isAbsentPrice(float value) { return value == InstrumentQuoteModel::absentPrice; }
    // The instrument's price decimals (PriceText) from the reference tables.
    static int priceDecimals(const QString &instrumentID);

    // A price against the previous settlement price with the decimals: a
    // combination's at any value (its prices may be 0 or negative), any
    // other's only above 0.
    static Cell price(float value, float preSettlement, bool combination, int decimals);
    // lastPrice - preSettlementPrice with the decimals, or its ratio in
    // percent; none for a last price that the price cell shows as "-".
    static Cell change(const InstrumentQuoteModel &quote, int decimals, bool percent, bool combination = false);
    // A count; a combination's volume above 99999998 is absent too.
    static Cell count(qint64 value, bool combinationVolume = false);
    // Turnover in 万 below 100000000, else in 亿.
    static Cell turnover(double value);
    // Today's change of open interest; absent when either count is.
    static Cell dayIncrease(const InstrumentQuoteModel &quote);

private:
    static Cell absent();
    static QColor directionColour(double difference);
};
