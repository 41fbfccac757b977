#include "model/PriceText.h"

#include "model/InstrumentModel.h"
#include "model/ProductModel.h"
#include "util/InstrumentDirectory.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// "%d" of the value rounded half away from zero. Values outside the int range
// (or not finite) cannot go through "%d" and are printed whole instead.
QString wholeNumberText(double value)
{
    const double rounded = std::round(value);
    if (rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())
        return QString::number(static_cast<int>(rounded));
    return QString::number(rounded, 'f', 0);
}

// The value printed like "%.<decimals>f" in the C locale: the same rounding
// as printf, but always with a "." whatever locale the process runs in, so
// that the text reads back. Precision beyond what a double can carry only adds
// zeros and is capped.
QString fixedText(double value, int decimals)
{
    const int precision = std::min(decimals, 1100);
    std::string text(static_cast<size_t>(330 + precision), '\0');
    const std::to_chars_result result =
        std::to_chars(&text[0], &text[0] + text.size(), value, std::chars_format::fixed, precision);
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return QString::fromStdString(text);
}

} // namespace

int PriceText::decimals(const InstrumentModel &instrument, const ProductModel &product)
{
    if (instrument.priceTick > 0.0)
        return instrument.tickDecimals;
    if (!product.productID.isEmpty())
        return product.tickDecimals;
    return kUnknownDecimals;
}

int PriceText::decimals(const QString &instrumentId)
{
    const InstrumentDirectory::Entry entry = InstrumentDirectory::lookup(instrumentId);
    return entry.tickDecimals >= 0 ? entry.tickDecimals : kUnknownDecimals;
}

int PriceText::averageDecimals(int decimals)
{
    return std::max(decimals, 2);
}

QString PriceText::fixed(double price, int decimals)
{
    return decimals < 1 ? wholeNumberText(price) : fixedText(price, decimals);
}

QString PriceText::of(const QString &instrumentId, double price)
{
    const InstrumentDirectory::Entry entry = InstrumentDirectory::lookup(instrumentId);
    if (entry.tickDecimals >= 0)
        return fixed(price, entry.tickDecimals);
    // Nothing tells the decimals: the price as exactly as it is known.
    return QString::number(price, 'g', QLocale::FloatingPointShortest);
}
