#include "form/trade/panel/PositionClosePlanner.h"

#include "model/CloseTodayRule.h"
#include "model/PriceText.h"
#include "model/TickPrice.h"
#include "util/CodeText.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PositionPanelWidget", text);
}

bool present(double price)
{
    return std::isfinite(price) && price >= 0.0001 && price < InstrumentQuoteModel::absentPriceBound;
}

} // namespace

int PositionClosePlanner::closeVolume(int held, int percent)
{
    if (held <= 0 || percent <= 0)
        return 0;
    const int volume = int(int(qint64(percent) * held) / 100.0 + 0.98);
    return std::min(volume, held);
}

double PositionClosePlanner::closePrice(const PositionTableData &row, const InstrumentQuoteModel &quote)
{
    const double price =
        row.position.direction == LOCTradeDirectionType_Buy ? double(quote.bidPrice1) : double(quote.askPrice1);
    // The quote's float widened is a hair off the tick (3398.60009765625),
    // which the exchange refuses: the close leaves on the product's tick. An
    // absent price stays absent and is refused below.
    return TickPrice::onTick(price, row.product.tick, row.product.tickDecimals).value_or(price);
}

std::optional<QString> PositionClosePlanner::priceRefusal(const PositionTableData &row, double price,
                                                          const InstrumentQuoteModel &quote)
{
    const QString instrument = row.position.instrumentId;
    if (!present(price))
        return tr("合约%1没有有效的平仓价格，无法平仓").arg(instrument);
    // The limits as the decimals they stand for, like the price on the tick.
    const double lower = TickPrice::decimalOf(quote.lowerLimitPrice);
    const double upper = TickPrice::decimalOf(quote.upperLimitPrice);
    if ((present(lower) && price < lower) || (present(upper) && price > upper)) {
        return tr("合约%1的平仓价格%2超出涨跌停价格[%3, %4]，无法平仓")
            .arg(instrument, PriceText::of(instrument, price), PriceText::of(instrument, lower),
                 PriceText::of(instrument, upper));
    }
    return std::nullopt;
}

QList<PositionCloseStep> PositionClosePlanner::plan(const PositionTableData &row, int percent,
                                                    const InstrumentQuoteModel &quote, const AccountLookup &accounts)
{
    QList<PositionCloseStep> steps;
    const double price = closePrice(row, quote);
    if (const std::optional<QString> refusal = priceRefusal(row, price, quote)) {
        PositionCloseStep step;
        step.text = *refusal;
        steps.append(step);
        return steps;
    }
    const bool longRow = row.position.direction == LOCTradeDirectionType_Buy;
    const LOCTradeDirectionType direction = longRow ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const QString directionText = longRow ? tr("卖") : tr("买");
    const bool todayFirst = CloseTodayRule::appliesTo(row.product.exchange);
    // Today's closable lots per account, shared by the items of one account
    // (two hedge flags of one instrument and direction).
    QHash<QString, int> todayLeft;
    for (int k = 0; k < row.accounts.size(); ++k) {
        const PositionAccountItem &item = row.accounts.at(k);
        PositionCloseStep refusal;
        const std::optional<AccountState> account = accounts(item.tradeId);
        if (!account) {
            refusal.text = tr("账户%1无法确定登录类型，无法下单").arg(item.accountName);
            steps.append(refusal);
            continue;
        }
        if (account->status != TraderStatus_Normal) {
            refusal.text = tr("账户%1当前状态为%2，无法下单").arg(item.accountName, connectionStateText(account->status));
            steps.append(refusal);
            continue;
        }
        if (account->settlementUnconfirmed) {
            refusal.text = tr("账户%1还未确认核算单，无法下单").arg(item.accountName);
            steps.append(refusal);
            continue;
        }
        int volume = closeVolume(item.position, percent);
        PositionCloseStep order;
        order.kind = PositionCloseStep::Order;
        order.tradeId = item.tradeId;
        order.accountName = item.accountName;
        order.instrumentId = row.position.instrumentId;
        order.direction = direction;
        order.price = price;
        order.hedge = item.hedge;
        order.sequence = k;
        if (todayFirst) {
            if (!todayLeft.contains(item.tradeId)) {
                int closable = 0;
                if (account->closable)
                    closable = longRow ? account->closable->longTodayVolume : account->closable->shortTodayVolume;
                todayLeft.insert(item.tradeId, std::max(0, closable));
            }
            const int today = std::min({volume, item.todayVolume, todayLeft.value(item.tradeId)});
            if (today >= 1) {
                todayLeft[item.tradeId] -= today;
                volume -= today;
                PositionCloseStep closeToday = order;
                closeToday.offset = LOCTradeOffsetType_CloseToday;
                closeToday.volume = today;
                closeToday.closeToday = true;
                closeToday.text = tr("账号%1开始平今仓。%2 %3 %4 %5 %6")
                                      .arg(item.accountName, order.instrumentId, directionText, tr("平今"),
                                           PriceText::of(order.instrumentId, price), QString::number(today));
                steps.append(closeToday);
            }
        }
        if (volume > 0) {
            order.offset = LOCTradeOffsetType_Close;
            order.volume = volume;
            order.text = tr("账号%1开始平仓单。%2 %3 %4 %5 %6")
                             .arg(item.accountName, order.instrumentId, directionText, tr("平仓"),
                                  PriceText::of(order.instrumentId, price), QString::number(volume));
            steps.append(order);
        }
    }
    return steps;
}
