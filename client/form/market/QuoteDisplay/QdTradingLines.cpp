/*
 * Turns an account record into the overlay lines of one instrument's chart. Both functions first
 * ask showsLines, then filter the account's records by instrument and fill one line item per
 * match, with red for buy and dark green for sell. Positions end up in a set with one place per
 * direction, orders in a list of any length.
 */
#include "form/market/QuoteDisplay/QdTradingLines.h"

#include "model/PriceText.h"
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

} // namespace

QdPositionOverlaySet QdTradingLines::positionLines(const TraderData &account, int status,
                                                   const QString &instrumentId, int decimals)
{
    QdPositionOverlaySet lines;
    if (!showsLines(account, status))
        return lines;
    for (const LOCInvestorPositionModel &position : account.positions) {
        // Records with no lots left are passed over, so a closed position draws no line.
        if (position.instrumentId != instrumentId || position.position <= 0)
            continue;
        const bool isLong = position.direction == LOCTradeDirectionType_Buy;
        // The sign of the profit is written as a word and the amount as its absolute value,
        // without decimals. A long position of 3 lots with a profit of -120.4 and a margin of
        // 10500 reads "买3手 亏120 保证金10500" after the price. A profit of exactly zero counts as "盈".
        const double profit = position.positionProfitByTrade;
        QdOverlayLineItem item;
        item.price = position.openAveragePrice;
        item.text = QStringLiteral("%1 %2%3手 %4%5 保证金%6")
                        .arg(PriceText::fixed(position.openAveragePrice, PriceText::averageDecimals(decimals)))
                        .arg(isLong ? QStringLiteral("买") : QStringLiteral("卖"))
                        .arg(position.position)
                        .arg(profit >= 0 ? QStringLiteral("盈") : QStringLiteral("亏"))
                        .arg(std::fabs(profit), 0, 'f', 0)
                        .arg(position.margin, 0, 'f', 0);
        // The text colour follows the profit while the line colour follows the direction, so a
        // losing long position has dark green text on a red line.
        item.textColor = profit >= 0 ? QColor(Qt::red) : QColor(Qt::darkGreen);
        item.backgroundColor = QColor(Qt::black);
        item.penStyle = Qt::DashLine;
        item.visible = true;
        if (isLong) {
            item.lineColor = QColor(Qt::red);
            item.dashPattern = {9, 9};
            // There is one long and one short place: a later matching record of the same direction
            // replaces the earlier one.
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
                                                    const QString &instrumentId, int decimals)
{
    QList<QdOverlayLineItem> lines;
    if (!showsLines(account, status))
        return lines;
    for (const LOCOrderModel &order : account.orders) {
        // Market, best and last-price orders stand at no price of their own.
        if (order.instrumentId != instrumentId || !isWorking(order.status)
            || order.priceType != LOCTradeOrderPriceType_LimitPrice)
            continue;
        const bool isBuy = order.direction == LOCTradeDirectionType_Buy;
        QdOverlayLineItem item;
        item.price = order.limitPrice;
        // The three-argument arg fills the price, direction and offset text at once and leaves %4
        // for the volume. A buy of 2 lots at 3500 with no decimals starts with "3500 买" and ends
        // with "2手".
        item.text = QStringLiteral("%1 %2%3%4手")
                        .arg(PriceText::fixed(order.limitPrice, decimals),
                             isBuy ? QStringLiteral("买") : QStringLiteral("卖"),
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
