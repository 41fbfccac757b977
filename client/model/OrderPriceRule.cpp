/*
 * Turns typed price text into a price on the tick, or into a refusal carrying the message for the
 * trader. The two public parsers only choose the field name and the lowest value allowed, and
 * share one chain of checks that stops at the first failure. The check against the day's limits is
 * separate and takes a price already parsed.
 */
#include "model/OrderPriceRule.h"

#include "model/PriceTickRule.h"

#include <cmath>

namespace {

OrderInputRefusal refusal(const QString &text)
{
    return OrderInputRefusal{QStringLiteral("价格错误"), text};
}

QString priceText(double price, int decimals)
{
    return QString::number(price, 'f', decimals < 0 ? 0 : decimals);
}

// Quote limits at or above the bound are absent.
bool isLimit(double limit)
{
    // Zero, negative and NaN limits also count as absent, so a spread's limit at or below 0 is not
    // checked.
    return limit > 0.0 && PriceTickRule::isPrice(limit);
}

} // namespace

namespace {

enum class Floor { AboveZero, ZeroOrAbove, None };

OrderPriceRule::Typed typedIn(const QString &field, const QString &text, double tick, Floor floor)
{
    const QString typed = text.trimmed();
    // A field where 0 is "none" is emptied to say none.
    if (typed.isEmpty() && floor == Floor::ZeroOrAbove)
        return {0.0, std::nullopt};
    if (typed.isEmpty())
        return {0.0, refusal(QStringLiteral("%1为空，请输入%1").arg(field))};
    bool number = false;
    const double value = typed.toDouble(&number);
    if (!number || !std::isfinite(value))
        return {0.0, refusal(QStringLiteral("%1%2不是有效的数字").arg(field, typed))};
    // The tick rule takes no number of a price's impossible size; the
    // refusal names it as typed.
    if (!PriceTickRule::isPrice(value))
        return {0.0, refusal(QStringLiteral("%1%2超出有效范围").arg(field, typed))};
    // Rounding comes before the sign checks: 0.05 on a tick of 0.2 becomes 0 and is refused where
    // the price must be above 0, with the message quoting 0.05 as typed.
    const double price = PriceTickRule::roundToTick(value, tick);
    if (floor == Floor::AboveZero && !(price > 0.0))
        return {0.0, refusal(QStringLiteral("%1%2必须大于0").arg(field, typed))};
    if (floor == Floor::ZeroOrAbove && price < 0.0)
        return {0.0, refusal(QStringLiteral("%1%2不能小于0").arg(field, typed))};
    return {price, std::nullopt};
}

} // namespace

OrderPriceRule::Typed OrderPriceRule::typedPrice(const QString &text, double tick, bool spread)
{
    return typedIn(QStringLiteral("委托价格"), text, tick, spread ? Floor::None : Floor::AboveZero);
}

OrderPriceRule::Typed OrderPriceRule::typedFieldPrice(const QString &field, const QString &text, double tick,
                                                      bool zeroIsNone)
{
    return typedIn(field, text, tick, zeroIsNone ? Floor::ZeroOrAbove : Floor::AboveZero);
}

std::optional<OrderInputRefusal> OrderPriceRule::limitRefusal(double price, double lowerLimit, double upperLimit,
                                                              double tick, int decimals)
{
    // An upper limit of 3386.4 may arrive as 3386.3999; with a tick of 0.2 the slack is 0.1, so
    // 3386.4 passes and 3386.6 is refused.
    const double slack = tick > 0.0 ? tick / 2 : 1e-6;
    if (isLimit(upperLimit) && price > upperLimit + slack) {
        return refusal(QStringLiteral("委托价格%1高于涨停价%2")
                           .arg(priceText(price, decimals), priceText(upperLimit, decimals)));
    }
    if (isLimit(lowerLimit) && price < lowerLimit - slack) {
        return refusal(QStringLiteral("委托价格%1低于跌停价%2")
                           .arg(priceText(price, decimals), priceText(lowerLimit, decimals)));
    }
    return std::nullopt;
}
