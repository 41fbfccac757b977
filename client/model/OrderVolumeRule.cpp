#include "model/OrderVolumeRule.h"

#include <cmath>

namespace {

// Far above the error of a product of two doubles at order sizes, far below
// the step of any ratio a trader types.
constexpr double kRatioAllowance = 1e-9;

} // namespace

int OrderVolumeRule::ratioVolume(int volume, double ratio)
{
    const double share = volume * ratio;
    // Towards zero either way: a typed -3 stays -3 on the total it shows.
    return static_cast<int>(std::trunc(share + (share < 0 ? -kRatioAllowance : kRatioAllowance)));
}

double OrderVolumeRule::effectiveRatio(double ratio, bool ratioOrdering)
{
    return ratioOrdering ? ratio : 1.0;
}

OrderVolumeRule::Shares OrderVolumeRule::shares(int volume, const QList<OrderInputAccount> &accounts)
{
    Shares split;
    for (const OrderInputAccount &account : accounts) {
        const int lots = ratioVolume(volume, account.ratio);
        if (lots >= 1)
            split.taking.append({account, lots});
        else
            split.zeroShare.append(account.accountName);
    }
    return split;
}

bool OrderVolumeRule::exceedsMaximum(int volume, int maxLimitOrderVolume)
{
    return maxLimitOrderVolume > 0 && volume > maxLimitOrderVolume;
}

OrderVolumeRule::Typed OrderVolumeRule::typedVolume(const QString &text)
{
    return typedFieldVolume(QStringLiteral("委托手数"), text);
}

OrderVolumeRule::Typed OrderVolumeRule::typedFieldVolume(const QString &field, const QString &text)
{
    const QString typed = text.trimmed();
    const QString title = QStringLiteral("手数错误");
    if (typed.isEmpty())
        return {0, OrderInputRefusal{title, QStringLiteral("%1为空，请输入%1").arg(field)}};
    bool number = false;
    const int volume = typed.toInt(&number);
    if (!number)
        return {0, OrderInputRefusal{title, QStringLiteral("%1%2不是有效的整数").arg(field, typed)}};
    if (volume <= 0)
        return {volume, OrderInputRefusal{title, QStringLiteral("%1%2必须大于0").arg(field, typed)}};
    return {volume, std::nullopt};
}
