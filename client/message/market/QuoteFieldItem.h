#pragma once

#include <QJsonObject>
#include <QVector>

class InstrumentQuoteModel;

// One code-value pair of a quote push. The value is already reduced to the
// precision its code carries: prices to single precision, the turnover (12)
// as sent, every other code to a 32-bit integer.
class QuoteFieldItem
{
public:
    // One item per key of the push's "quote" object, in key order (keys
    // compared as text, so "10" comes before "5"). A key that is not a number
    // gives code 0; a value that is not a JSON number gives 0.
    static QVector<QuoteFieldItem> listFromJson(const QJsonObject &quote);
    // The item of one pair: the key read as a number and the JSON number
    // value (0 for a value of any other type), reduced by its code.
    static QuoteFieldItem fromPair(int code, double raw);

    // Sets the quote field this code stands for, whatever the value (the
    // absent-price 1e8 included). Codes outside the quote table set nothing.
    void applyTo(InstrumentQuoteModel &quote) const;

    qint16 code = 0;
    double value = 0.0;
};
