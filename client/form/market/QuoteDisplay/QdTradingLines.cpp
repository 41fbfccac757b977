#include "form/market/QuoteDisplay/QdTradingLines.h"

#include "model/TraderData.h"
#include "util/CodeText.h"


#include <cmath>

using QuoteDisplay::QdOverlayLineItem;
using QuoteDisplay::QdPositionOverlaySet;

namespace {

bool showsLines(const TraderData &account, int status)
{
    return status == TraderStatus_Normal && account.account.selected;
}

QString priceText(const LOCOrderModel &order)
{
    switch (order.priceType) {
    case LOCTradeOrderPriceType_LimitPrice:
        return QString::number(order.limitPrice, 'g', 6);
    case LOCTradeOrderPriceType_AnyPrice:
        return QStringLiteral("市价");
    case LOCTradeOrderPriceType_BestPrice:
        return QStringLiteral("最优价");
    case LOCTradeOrderPriceType_LastPrice:
        return QStringLiteral("最新价");
    default:
        return QStringLiteral("无法识别的价格代码:%1").arg(int(order.priceType));
    }
}

} // namespace

QdPositionOverlaySet QdTradingLines::positionLines(const TraderData &account, int status,
                                                   const QString &instrumentId)
{
    QdPositionOverlaySet lines;
    if (!showsLines(account, status))
        return lines;
    for (const LOCInvestorPositionModel &position : account.positions) {
        if (position.instrumentId != instrumentId || position.position <= 0)
            continue;
        const bool isLong = position.direction == LOCTradeDirectionType_Buy;
        const double profit = position.positionProfitByTrade;
        QdOverlayLineItem item;
        item.price = position.openAveragePrice;
        item.text = QStringLiteral("%1 %2%3手 %4%5 保证金%6")
                        .arg(position.openAveragePrice, 0, 'g', -1)
                        .arg(isLong ? QStringLiteral("买") : QStringLiteral("卖"))
                        .arg(position.position)
                        .arg(profit >= 0 ? QStringLiteral("盈") : QStringLiteral("亏"))
                        .arg(std::fabs(profit), 0, 'f', 0)
                        .arg(position.margin, 0, 'f', 0);
        item.textColor = profit >= 0 ? QColor(Qt::red) : QColor(Qt::darkGreen);
        item.backgroundColor = QColor(Qt::black);
        item.penStyle = Qt::DashLine;
        item.visible = true;
        if (isLong) {
            item.lineColor = QColor(Qt::red);
            item.dashPattern = {9, 9};
            lines.longLine = item;
            lines.showLong = true;
        } else {
            item.lineColor = QColor(Qt::darkGreen);
            item.dashPattern = {8, 8};
            lines.shortLine = item;
            lines.showShort = true;
        }
    }
    return lines;
}

QList<QdOverlayLineItem> QdTradingLines::orderLines(const TraderData &account, int status,
                                                    const QString &instrumentId)
{
    QList<QdOverlayLineItem> lines;
    if (!showsLines(account, status))
        return lines;
    for (const LOCOrderModel &order : account.orders) {
        if (order.instrumentId != instrumentId || !isWorking(order.status))
            continue;
        const QString price = priceText(order);
        bool isNumber = false;
        const double value = price.toDouble(&isNumber);
        if (!isNumber)
            continue;
        const bool isBuy = order.direction == LOCTradeDirectionType_Buy;
        QdOverlayLineItem item;
        item.price = value;
        item.text = QStringLiteral("%1 %2%3%4手")
                        .arg(price, isBuy ? QStringLiteral("买") : QStringLiteral("卖"),
                             offsetFlagText(order.offset))
                        .arg(order.volume);
        item.lineColor = isBuy ? QColor(Qt::red) : QColor(Qt::darkGreen);
        item.textColor = item.lineColor;
        item.backgroundColor = QColor(Qt::black);
        item.penStyle = Qt::DotLine;
        item.visible = true;
        lines.append(item);
    }
    return lines;
}
