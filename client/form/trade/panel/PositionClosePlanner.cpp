/*
 * Turns a position row, a quote and the accounts' states into an ordered list of close steps, and
 * sends nothing itself. The percentage plans and the clear plan share rowSteps and differ in how
 * many lots they want per item and in whether closable lots bound every order. rowSteps first
 * checks the price for the whole row, then each account, then splits the lots between close-today
 * and plain close, drawing on a pool shared by items of the same account. clearWait is separate:
 * it tells from an order and its fills whether the book can be planned from yet.
 */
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

// The context is fixed to the panel's, so these texts are looked up among its translations; under
// another context they would show untranslated.
QString tr(const char *text)
{
    return QCoreApplication::translate("PositionPanelWidget", text);
}

// Zero, negative, NaN and infinite values count as absent, as does anything from the quote model's
// bound upwards.
bool present(double price)
{
    return std::isfinite(price) && price >= 0.0001 && price < InstrumentQuoteModel::absentPriceBound;
}

} // namespace

int PositionClosePlanner::closeVolume(int held, int percent)
{
    if (held <= 0 || percent <= 0)
        return 0;
    // The product is taken in 64 bits before the division. 50 percent of 3 lots gives 1.5 + 0.98 =
    // 2.48, so 2; 1 percent of 1 lot gives 0.99, so 0 and no order. The cap below matters for a
    // percentage above 100: 150 percent of 2 lots gives 3, cut to 2.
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
    // Each limit is checked only if the quote has it, so a missing one does not block the close. A
    // price equal to a limit passes.
    const double upper = TickPrice::decimalOf(quote.upperLimitPrice);
    if ((present(lower) && price < lower) || (present(upper) && price > upper)) {
        return tr("合约%1的平仓价格%2超出涨跌停价格[%3, %4]，无法平仓")
            .arg(instrument, PriceText::of(instrument, price), PriceText::of(instrument, lower),
                 PriceText::of(instrument, upper));
    }
    return std::nullopt;
}

namespace {

using AccountState = PositionClosePlanner::AccountState;

// The refusal line of an account that cannot close now; empty when it can.
QString accountRefusal(const PositionAccountItem &item, const std::optional<AccountState> &account)
{
    // The first reason found is the one reported, and the state is read only after this check has
    // shown there is one.
    if (!account)
        return tr("账户%1无法确定登录类型，无法下单").arg(item.accountName);
    if (account->status != TraderStatus_Normal)
        return tr("账户%1当前状态为%2，无法下单").arg(item.accountName, connectionStateText(account->status));
    if (account->settlementUnconfirmed)
        return tr("账户%1还未确认核算单，无法下单").arg(item.accountName);
    return QString();
}

// What an account can still close on the row's side, shared by its items
// of one row (two hedge flags of one instrument and direction).
struct Closable
{
    int today = 0;
    int yesterday = 0;
};

Closable closableOf(const std::optional<AccountState> &account, bool longRow)
{
    // Unknown closable lots stay at zero. A bounded plan then sends nothing for the account and
    // names its lots as held, while a percentage close on SHFE or INE sends all of them as a plain
    // close. Each count is clamped by itself, so a negative one cannot eat into the other.
    Closable closable;
    if (account && account->closable) {
        const TraderDataManagerTypes::AccountPositionDataDetail &detail = *account->closable;
        closable.today = std::max(0, longRow ? detail.longTodayVolume : detail.shortTodayVolume);
        closable.yesterday = std::max(0, longRow ? detail.longYesterdayVolume : detail.shortYesterdayVolume);
    }
    return closable;
}

// The steps of one row: `wanted` gives an item's lots before the split;
// `bounded` holds every order to what the account can close now (today's
// and older lots apart on SHFE and INE), where a percentage close holds
// only its close-today part to today's lots.
QList<PositionCloseStep> rowSteps(const PositionTableData &row, const InstrumentQuoteModel &quote,
                                  const PositionClosePlanner::AccountLookup &accounts,
                                  const std::function<int(const PositionAccountItem &)> &wanted, bool bounded)
{
    QList<PositionCloseStep> steps;
    const double price = PositionClosePlanner::closePrice(row, quote);
    // One price serves every account of the row, so a bad one ends the plan with a single step
    // that names no account.
    if (const std::optional<QString> refusal = PositionClosePlanner::priceRefusal(row, price, quote)) {
        PositionCloseStep step;
        step.text = *refusal;
        step.instrumentId = row.position.instrumentId;
        step.leavesOpen = true;
        steps.append(step);
        return steps;
    }
    const bool longRow = row.position.direction == LOCTradeDirectionType_Buy;
    const LOCTradeDirectionType direction = longRow ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const QString directionText = longRow ? tr("卖") : tr("买");
    const bool todayFirst = CloseTodayRule::appliesTo(row.product.exchange);
    // Closable lots left per account, reduced as items are planned. Without sharing, two hedge
    // flags of one account would both claim the same lots.
    QHash<QString, Closable> left;
    for (int k = 0; k < row.accounts.size(); ++k) {
        const PositionAccountItem &item = row.accounts.at(k);
        const std::optional<AccountState> account = accounts(item.tradeId);
        const QString refusal = accountRefusal(item, account);
        if (!refusal.isEmpty()) {
            PositionCloseStep step;
            step.text = refusal;
            step.tradeId = item.tradeId;
            step.accountName = item.accountName;
            step.instrumentId = row.position.instrumentId;
            // A refused account keeps the lots it wanted to close in its step, and the loop goes
            // on: one account's refusal does not stop the others.
            step.volume = wanted(item);
            step.leavesOpen = true;
            steps.append(step);
            continue;
        }
        if (!left.contains(item.tradeId))
            left.insert(item.tradeId, closableOf(account, longRow));
        // A reference, so the deductions below reach the account's later items. It is taken anew
        // in each pass because a later insert may move the hash's entries.
        Closable &pool = left[item.tradeId];
        int volume = wanted(item);
        if (bounded && volume > pool.today + pool.yesterday) {
            // Lots still held by working closes (a cancel the broker refused)
            // are not sent again: the broker would refuse the whole order.
            PositionCloseStep held;
            held.text = tr("账户%1合约%2有%3手仍在平仓挂单中，未再平仓")
                            .arg(item.accountName, row.position.instrumentId)
                            .arg(volume - pool.today - pool.yesterday);
            held.tradeId = item.tradeId;
            held.accountName = item.accountName;
            held.instrumentId = row.position.instrumentId;
            held.volume = volume - pool.today - pool.yesterday;
            steps.append(held);
            volume = pool.today + pool.yesterday;
        }
        // Template for up to two orders of this item: the close-today step is a copy, the plain
        // close is this one. Both carry the same sequence, the item's index in the row.
        PositionCloseStep order;
        order.kind = PositionCloseStep::Order;
        order.tradeId = item.tradeId;
        order.accountName = item.accountName;
        order.instrumentId = row.position.instrumentId;
        order.direction = direction;
        order.price = price;
        order.hedge = item.hedge;
        order.sequence = k;
        // Stays 0 on exchanges without the split, so the whole volume goes out as one plain close
        // there.
        int today = 0;
        if (todayFirst) {
            // A bounded plan raises today's part until the rest fits the older lots. With 5
            // wanted, 1 of today's in the item and a pool of 3 today and 2 older, the minimum is
            // 1, raised to 5 - 2 = 3, leaving 2 for the plain close. It cannot exceed pool.today,
            // because volume was already cut to the pool's total.
            today = std::min({volume, item.todayVolume, pool.today});
            if (bounded)
                today = std::max(today, volume - pool.yesterday);
            pool.today -= today;
            if (bounded)
                pool.yesterday -= volume - today;
        } else if (bounded) {
            // One pool on the other exchanges: today's lots first.
            const int fromToday = std::min(volume, pool.today);
            // Bookkeeping only, the order is not split: 4 lots from a pool of 3 and 2 leave 0 and
            // 1 for the account's next item.
            pool.today -= fromToday;
            pool.yesterday -= volume - fromToday;
        }
        if (today >= 1) {
            PositionCloseStep closeToday = order;
            closeToday.offset = LOCTradeOffsetType_CloseToday;
            closeToday.volume = today;
            closeToday.closeToday = true;
            closeToday.text = tr("账号%1开始平今仓。%2 %3 %4 %5 %6")
                                  .arg(item.accountName, order.instrumentId, directionText, tr("平今"),
                                       PriceText::of(order.instrumentId, price), QString::number(today));
            steps.append(closeToday);
        }
        // An item left with no lots, by rounding, by the confirmed cap or by an empty pool, adds
        // no order.
        if (volume - today > 0) {
            order.offset = LOCTradeOffsetType_Close;
            order.volume = volume - today;
            order.text = tr("账号%1开始平仓单。%2 %3 %4 %5 %6")
                             .arg(item.accountName, order.instrumentId, directionText, tr("平仓"),
                                  PriceText::of(order.instrumentId, price), QString::number(order.volume));
            steps.append(order);
        }
    }
    return steps;
}

} // namespace

QList<PositionCloseStep> PositionClosePlanner::plan(const PositionTableData &row, int percent,
                                                    const InstrumentQuoteModel &quote, const AccountLookup &accounts)
{
    return rowSteps(row, quote, accounts,
                    [percent](const PositionAccountItem &item) { return closeVolume(item.position, percent); }, false);
}

PositionClosePlanner::Confirmed PositionClosePlanner::confirmed(const PositionTableData &row, int percent)
{
    Confirmed lots;
    // Items sharing account and hedge flag add up under one key. The key must be built as in the
    // confirmed plan below, or the lookup there finds 0 and closes nothing.
    for (const PositionAccountItem &item : row.accounts)
        lots[{item.tradeId, int(item.hedge)}] += closeVolume(item.position, percent);
    return lots;
}

QList<PositionCloseStep> PositionClosePlanner::plan(const PositionTableData &row, int percent,
                                                    const InstrumentQuoteModel &quote, const AccountLookup &accounts,
                                                    const Confirmed &confirmed)
{
    return rowSteps(
        row, quote, accounts,
        [percent, &confirmed](const PositionAccountItem &item) {
            // Confirmed with 3 lots, a position grown to 5 closes 3 at 100 percent and one shrunk
            // to 2 closes 2.
            return std::min(closeVolume(item.position, percent), confirmed.value({item.tradeId, int(item.hedge)}, 0));
        },
        false);
}

QList<PositionCloseStep> PositionClosePlanner::clearPlan(const PositionTableData &row, const InstrumentQuoteModel &quote,
                                                         const AccountLookup &accounts)
{
    const bool holdsLots = std::any_of(row.accounts.cbegin(), row.accounts.cend(),
                                       [](const PositionAccountItem &item) { return item.position > 0; });
    if (!holdsLots)
        return {};
    return rowSteps(row, quote, accounts, [](const PositionAccountItem &item) { return std::max(0, item.position); },
                    true);
}

PositionClosePlanner::ClearWait PositionClosePlanner::clearWait(const LOCOrderModel *order, bool refused,
                                                                const QList<LOCTradeModel> &fills)
{
    if (!order)
        return ClearWait::Nothing;
    // A refused cancel leaves the order working: its lots stay held, and
    // the closes leave them out.
    if (isWorking(order->status))
        return refused ? ClearWait::Nothing : ClearWait::Answer;
    // An order that ended without trading needs no fills and is final at once. One that traded 3
    // lots with 2 booked still waits for fills.
    return bookedFillVolume(*order, fills) >= order->volumeTraded ? ClearWait::Nothing : ClearWait::Fills;
}

int PositionClosePlanner::bookedFillVolume(const LOCOrderModel &order, const QList<LOCTradeModel> &fills)
{
    int volume = 0;
    for (const LOCTradeModel &fill : fills) {
        // A fill that carries a key is matched by that key alone, even if its exchange id equals
        // the order's. The id counts only for a fill without a key and only when the order has
        // one, since two empty ids would otherwise match unrelated orders.
        const bool byKey = !fill.orderKey.isEmpty() && fill.orderKey == order.orderKey;
        const bool byExchangeId = fill.orderKey.isEmpty() && !order.orderSysId.isEmpty()
            && fill.orderSysId == order.orderSysId && fill.instrumentId == order.instrumentId;
        if (byKey || byExchangeId)
            volume += fill.volume;
    }
    return volume;
}
