#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

class InstrumentQuoteModel;

// One code-value pair of a quote push. The value is already reduced to the
// precision its code carries: prices to single precision, the turnover (12)
// as sent, every other code to a 32-bit integer. A price beyond what a float
// holds (MarketPriceRange) is no item: the push that carries it is refused,
// and the instrument's stored quote keeps its last good values, where an
// absent price (1e8) would have replaced them.
class QuoteFieldItem
{
public:
    // One item per key of the push's "quote" object, in key order (keys
    // compared as text, so "10" comes before "5"). A key that is not a number
    // gives code 0; a value that is not a JSON number gives 0. False, with
    // the reason naming the field, when a price is beyond what a float holds.
    static bool listFromJson(const QJsonObject &quote, QVector<QuoteFieldItem> &items, QString &refusal);
    // The item of one pair: the key read as a number and the JSON number
    // value (0 for a value of any other type), reduced by its code. False
    // when the code carries a price beyond what a float holds.
    static bool fromPair(int code, double raw, QuoteFieldItem &item);
    // Why a pair fromPair refused is refused, naming the code and its field.
    static QString refusalText(int code, double raw);

    // Sets the quote field this code stands for, whatever the value (the
    // absent-price 1e8 included). Codes outside the quote table set nothing.
    void applyTo(InstrumentQuoteModel &quote) const;

    qint16 code = 0;
    double value = 0.0;
};
