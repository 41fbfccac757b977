#include "model/OrderPriceRule.h"

#include "model/PriceTickRule.h"

namespace {

// Quote prices at or above this are absent.
constexpr double kAbsentPrice = 1e8;

OrderInputRefusal refusal(const QString &text)
{
    return OrderInputRefusal{QStringLiteral("价格错误"), text};
}

QString priceText(double price, int decimals)
{
    return QString::number(price, 'f', decimals < 0 ? 0 : decimals);
}

bool isLimit(double limit)
{
    return limit > 0.0 && limit < kAbsentPrice;
}

} // namespace

OrderPriceRule::Typed OrderPriceRule::typedPrice(const QString &text, double tick, bool spread)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {0.0, refusal(QStringLiteral("委托价格为空，请输入委托价格"))};
    bool number = false;
    const double value = typed.toDouble(&number);
    if (!number)
        return {0.0, refusal(QStringLiteral("委托价格%1不是有效的数字").arg(typed))};
    const double price = PriceTickRule::roundToTick(value, tick);
    if (!spread && !(price > 0.0))
        return {0.0, refusal(QStringLiteral("委托价格%1必须大于0").arg(typed))};
    return {price, std::nullopt};
}

std::optional<OrderInputRefusal> OrderPriceRule::limitRefusal(double price, double lowerLimit, double upperLimit,
                                                              double tick, int decimals)
{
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
