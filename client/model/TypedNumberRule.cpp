/*
 * Turns typed text into a number by passing it through three gates in turn: not empty, a finite
 * (and if asked, whole) number, and within the bounds. The first gate that fails returns 0.0 with
 * a refusal, so callers must look at the refusal before using the value.
 */
#include "model/TypedNumberRule.h"

#include <cmath>

namespace {

OrderInputRefusal refusal(const QString &text)
{
    return OrderInputRefusal{QStringLiteral("参数错误"), text};
}

QString boundText(double bound)
{
    return QString::number(bound, 'g', 15);
}

} // namespace

TypedNumberRule::Typed TypedNumberRule::typedNumber(const QString &field, const QString &text, double least,
                                                    double most, bool whole)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {0.0, refusal(QStringLiteral("%1为空，请输入%1").arg(field))};
    bool number = false;
    const double value = typed.toDouble(&number);
    if (!number || !std::isfinite(value) || (whole && value != std::trunc(value))) {
        return {0.0, refusal((whole ? QStringLiteral("%1%2不是有效的整数") : QStringLiteral("%1%2不是有效的数字"))
                                 .arg(field, typed))};
    }
    if (value < least || value > most) {
        return {0.0, refusal(QStringLiteral("%1%2必须在%3到%4之间").arg(field, typed, boundText(least), boundText(most)))};
    }
    return {value, std::nullopt};
}
