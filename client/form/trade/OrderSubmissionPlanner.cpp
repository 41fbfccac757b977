/*
 * Decides what an entered order becomes, without sending anything itself. A submission passes
 * `checkEntry`, then `selectAccounts` narrows the accounts, `addItems` shares the volume among
 * them, `checkOrder` tests volumes and price, and `dispatch` turns the remaining items into
 * ordered steps. The functions keep no state of their own: the repeat guard's time belongs to the
 * caller and is passed by reference, and account data comes in through callables. Refusals return
 * as optional title and text pairs, while problems of a single account at dispatch become log
 * steps so the other accounts still go.
 */
#include "form/trade/OrderSubmissionPlanner.h"

#include "model/CloseTodayRule.h"
#include "model/OrderVolumeRule.h"
#include "model/PriceText.h"
#include "model/PriceTickRule.h"

#include <algorithm>

namespace {

// Any value other than buy reads as sell.
QString directionText(LOCTradeDirectionType direction)
{
    return direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖");
}

// Close-today has its own word because a split close logs its two parts separately; any offset
// other than open and close-today reads as a plain close.
QString offsetText(LOCTradeOffsetType offset)
{
    if (offset == LOCTradeOffsetType_Open) {
        return QStringLiteral("开仓");
    }
    return offset == LOCTradeOffsetType_CloseToday ? QStringLiteral("平今") : QStringLiteral("平仓");
}

using Step = OrderSubmissionPlanner::Step;
using StepKind = OrderSubmissionPlanner::StepKind;
using AccountState = OrderSubmissionPlanner::AccountState;

// Leaves `kind` at its default, Log. The planner uses level 1 for orders being sent, 2 for an item
// of 0 lots and 3 for an account that cannot trade.
Step logStep(int level, const QString &text)
{
    Step step;
    step.level = level;
    step.text = text;
    return step;
}

// The log line of an account that cannot take an order now; empty when it
// can.
QString accountRefusal(const QString &accountName, const AccountState &state,
                       const std::function<QString(TraderStatus)> &statusText)
{
    // Must come first: an unknown account carries the default status, not connected, and would
    // otherwise be reported as a connection problem.
    if (!state.found) {
        return QStringLiteral("账户%1无法确定登录类型，无法下单").arg(accountName);
    }
    if (state.status != TraderStatus_Normal) {
        return QStringLiteral("账户%1当前状态为%2，无法下单").arg(accountName, statusText(state.status));
    }
    if (state.settlementUnconfirmed) {
        return QStringLiteral("账户%1还未确认核算单，无法下单").arg(accountName);
    }
    return QString();
}

// A close-and-reverse goes whole, now (after its log line) or delayed.
void appendBackhand(QList<Step> &steps, const OrderRequestModel &request, const AccountOrderItem &item, Step step)
{
    // The step arrives by value with the item's account, source and delay already filled in. The
    // full volume goes into one step, without a close-today split.
    step.volume = item.volume;
    if (item.isDelayed()) {
        step.kind = StepKind::DelayedBackhand;
    } else {
        // For a close-and-reverse, buy names the long side being closed, the reverse of a plain
        // close; `closableVolume` follows the same reading.
        steps.append(logStep(1, QStringLiteral("账号%1开始平%2仓反手下单。%3 %4")
                                    .arg(item.accountName,
                                         request.direction == LOCTradeDirectionType_Buy ? QStringLiteral("多")
                                                                                        : QStringLiteral("空"),
                                         request.instrumentId, QStringLiteral("反手"))));
        step.kind = StepKind::Backhand;
    }
    steps.append(step);
}

// The lots of a close that go as close-today: on an exchange of the
// close-today rule, as many as the closed side holds today.
int closeTodayPart(const OrderRequestModel &request, const AccountState &state, int volume)
{
    // Only the plain close offset is split. A request already marked close-today keeps its offset
    // and goes in one piece.
    if (request.offset != LOCTradeOffsetType_Close || !CloseTodayRule::appliesTo(request.instrument.exchange)) {
        return 0;
    }
    const auto &detail = state.position.first;
    // A buy closes the short side, a sell the long side.
    const int today =
        request.direction == LOCTradeDirectionType_Buy ? detail.shortTodayVolume : detail.longTodayVolume;
    // Capped by the order and never below 0: closing 5 lots with 2 held today gives 2, with 7 held
    // today gives 5.
    return std::max(0, std::min(volume, today));
}

} // namespace

std::optional<OrderSubmissionPlanner::Refusal> OrderSubmissionPlanner::checkEntry(const Entry &entry, qint64 nowMs,
                                                                                   qint64 &lastSubmitMs)
{
    if (!entry.hasInstrument) {
        return Refusal{QStringLiteral("合约错误"), QStringLiteral("尚未选定合约")};
    }
    if (entry.selectedAccounts <= 0) {
        return Refusal{QStringLiteral("账户错误"), QStringLiteral("没有可交易的账户")};
    }
    // Tested before the total, so a typed volume that was refused shows its own reason rather than
    // the message for no volume.
    if (entry.volumeRefusal) {
        return entry.volumeRefusal;
    }
    if (entry.totalVolume == 0) {
        return Refusal{QStringLiteral("手数错误"), QStringLiteral("尚未选定下单手数")};
    }
    if (entry.waitingForQuote) {
        return Refusal{QStringLiteral("等待行情"), QStringLiteral("尚未收到选定合约的行情，请稍等")};
    }
    if (entry.priceRefusal) {
        return entry.priceRefusal;
    }
    // A last time of 0 lets the first submission through. With the last at 1000 ms, a click at
    // 1400 is refused and one at 1500 passes; a refused click leaves lastSubmitMs alone, so
    // repeated clicking does not lengthen the wait.
    if (lastSubmitMs > 0 && nowMs - lastSubmitMs < kRepeatGuardMs) {
        return Refusal{QStringLiteral("操作频繁"), QStringLiteral("操作过于频繁，请稍后再试")};
    }
    // Set before the strategy check below, so a close-and-reverse refused for its strategy also
    // starts the 500 ms window.
    lastSubmitMs = nowMs;
    if (entry.backhand && !entry.strategyName.isEmpty()) {
        return Refusal{QStringLiteral("警告"), QStringLiteral("反手单不支持算法拆单，请重新选择！")};
    }
    return std::nullopt;
}

double OrderSubmissionPlanner::requestPrice(const QString &labelText)
{
    bool number = false;
    const double price = labelText.toDouble(&number);
    return number ? price : double(InstrumentQuoteModel::absentPrice);
}

double OrderSubmissionPlanner::sentPrice(double requestPrice, const InstrumentModel &instrument)
{
    // Without a tick the rule rounds nothing: the price leaves as written.
    return PriceTickRule::roundToTick(requestPrice, instrument.priceTick, instrument.tickDecimals);
}

bool OrderSubmissionPlanner::tradesOnMarket(bool accountOuter, bool instrumentOuter)
{
    return accountOuter == instrumentOuter;
}

OrderSubmissionPlanner::Selection OrderSubmissionPlanner::selectAccounts(
    const QList<Candidate> &candidates, bool instrumentOuter, const QString &instrumentId,
    const std::function<bool(const Candidate &)> &admitted)
{
    Selection selection;
    for (const Candidate &candidate : candidates) {
        // This test has to stay ahead of `admitted`, which may record the order as sent.
        if (!tradesOnMarket(candidate.outer, instrumentOuter)) {
            selection.warnings.append(QStringLiteral("账户%1无法交易合约%2，无法下单").arg(candidate.name, instrumentId));
            continue;
        }
        // An account refused here is left out without a warning line.
        if (admitted(candidate)) {
            selection.accounts.append(candidate);
        }
    }
    // Also reached with an empty candidate list. Warnings collected so far are returned along with
    // the refusal, so the caller can show both.
    if (selection.accounts.isEmpty()) {
        selection.refusal = Refusal{QStringLiteral("账户错误"), QStringLiteral("没有可允许下单的账户")};
    }
    return selection;
}

int OrderSubmissionPlanner::closableVolume(const OrderEntryPlanner::PositionInfo &position,
                                           LOCTradeDirectionType direction, bool backhand)
{
    const auto &detail = position.first;
    const int longSide = detail.longTodayVolume + detail.longYesterdayVolume;
    const int shortSide = detail.shortTodayVolume + detail.shortYesterdayVolume;
    const bool buy = direction == LOCTradeDirectionType_Buy;
    // The comparison covers four cases: buy close takes short, sell close long, buy reverse long,
    // sell reverse short. With 3 + 4 long and 1 + 1 short, a sell close gives 7 and a buy close 2.
    return buy == backhand ? longSide : shortSide;
}

void OrderSubmissionPlanner::addItems(
    OrderRequestModel &request, const QList<Candidate> &accounts, int volume,
    const std::function<OrderEntryPlanner::PositionInfo(const QString &key)> &position)
{
    // Reads the request's offset, direction and backhand flag, so these must be set beforehand.
    // Results are appended to the request's lists without clearing them; a second call on the same
    // request would add to the first.
    QList<OrderInputAccount> inputs;
    for (const Candidate &account : accounts)
        inputs.append({account.key, account.name, account.ratio});
    const OrderVolumeRule::Shares shares = OrderVolumeRule::shares(volume, inputs);
    for (const auto &taking : shares.taking) {
        AccountOrderItem item;
        item.accountId = taking.first.accountId;
        item.accountName = taking.first.accountName;
        item.volume = taking.second;
        request.items.append(item);
        // Items and closable volumes are appended in the same pass, so for a close built in one
        // call the two lists match index by index. Other offsets do not ask for positions.
        if (request.offset == LOCTradeOffsetType_Close) {
            request.closableVolumes.append(
                {item.accountId, closableVolume(position(item.accountId), request.direction, request.backhand)});
        }
    }
    request.zeroShareAccounts.append(shares.zeroShare);
}

std::optional<OrderSubmissionPlanner::Refusal> OrderSubmissionPlanner::volumeRefusal(
    const QList<AccountOrderItem> &items, const InstrumentModel &instrument)
{
    // The limit applies to each account's own share, not the total: two accounts with 60 lots each
    // pass a limit of 100.
    for (const AccountOrderItem &item : items) {
        if (OrderVolumeRule::exceedsMaximum(item.volume, instrument.maxLimitOrderVolume)) {
            return Refusal{QStringLiteral("委托手数错误"),
                           QStringLiteral("账户%1委托数量\n超出单笔最大委托手数！").arg(item.accountName)};
        }
    }
    return std::nullopt;
}

std::optional<OrderSubmissionPlanner::Refusal> OrderSubmissionPlanner::checkOrder(const QList<AccountOrderItem> &items,
                                                                                   const InstrumentModel *instrument,
                                                                                   double price, bool strategy)
{
    if (instrument == nullptr) {
        return std::nullopt;
    }
    // A strategy lifts only the volume limit; the tick test below still applies to it.
    if (!strategy) {
        if (std::optional<Refusal> refusal = volumeRefusal(items, *instrument))
            return refusal;
    }
    if (!PriceTickRule::isTickMultiple(price, instrument->priceTick, instrument->tickDecimals)) {
        return Refusal{QStringLiteral("价格错误"), QStringLiteral("委托价必须是\n最小变动价位%1的整数倍！")
                                                       .arg(PriceText::fixed(instrument->priceTick, instrument->tickDecimals))};
    }
    return std::nullopt;
}

QList<OrderSubmissionPlanner::Step> OrderSubmissionPlanner::dispatch(
    const OrderRequestModel &request, const QList<AccountOrderItem> &items,
    const std::function<AccountState(const QString &accountId)> &account,
    const std::function<QString(TraderStatus)> &statusText, bool strategy)
{
    QList<Step> steps;
    // The index becomes the step's source, which goes into the order's reference. Skipped items
    // still use up their index, so if item 0 has no lots the next account is sent with source 1.
    for (int j = 0; j < items.size(); ++j) {
        const AccountOrderItem &item = items.at(j);
        if (item.volume < 1) {
            // A row the confirmation kept at 0 lots: nothing goes, and the log
            // says whose.
            steps.append(logStep(2, QStringLiteral("账户%1委托数量为0手，未下单").arg(item.accountName)));
            continue;
        }
        // Asked once per item, so the refusal check and the close-today split work from the same
        // snapshot.
        const AccountState state = account(item.accountId);
        const QString refusal = accountRefusal(item.accountName, state, statusText);
        if (!refusal.isEmpty()) {
            steps.append(logStep(3, refusal));
            continue;
        }
        // Holds what the item's steps have in common; `send` copies it, so the two parts of a
        // split close do not affect each other.
        Step base;
        base.accountId = item.accountId;
        base.accountName = item.accountName;
        base.source = j;
        base.offset = request.offset;
        base.delayType = item.delayType;
        base.delayValue = item.delayValue;
        if (request.backhand) {
            appendBackhand(steps, request, item, base);
            continue;
        }
        const auto send = [&](LOCTradeOffsetType offset, int volume, bool legFlag) {
            Step step = base;
            step.offset = offset;
            step.volume = volume;
            step.legFlag = legFlag;
            // The delay is tested before the strategy, which is why a delayed item stays a delayed
            // order even when a strategy is chosen. Neither of these two kinds gets a log line
            // here.
            if (item.isDelayed()) {
                step.kind = StepKind::DelayedInsert;
            } else if (strategy) {
                step.kind = StepKind::Strategy;
            } else {
                // The log line goes in ahead of its order, so it appears before any error the
                // order brings back.
                steps.append(logStep(1, orderLogText(item.accountName, request.instrumentId, request.direction, offset,
                                                     sentPrice(request.price, request.instrument), volume)));
                step.kind = StepKind::Insert;
            }
            steps.append(step);
        };
        // A close of 5 lots with 2 held today sends 2 as close-today with legFlag set, then 3 as a
        // plain close. With 7 held today the first part takes all 5 and no second step follows. An
        // open gives 0 here and goes once at full volume.
        const int closeToday = closeTodayPart(request, state, item.volume);
        if (closeToday >= 1) {
            send(LOCTradeOffsetType_CloseToday, closeToday, true);
        }
        if (item.volume - closeToday > 0) {
            send(request.offset, item.volume - closeToday, false);
        }
    }
    return steps;
}

QString OrderSubmissionPlanner::backhandResultText(int result)
{
    // The numbers are the results of closeAndBackhand. `run` asks for a text only when the result
    // is not success, so the default stands for any other failure.
    switch (result) {
    case 1:
        return QStringLiteral("未能找到持仓数据");
    case 2:
        return QStringLiteral("账户状态尚未登录");
    case 3:
        return QStringLiteral("未能找到持仓");
    case 4:
        return QStringLiteral("操作重复");
    default:
        return QStringLiteral("无效状态");
    }
}

QString OrderSubmissionPlanner::orderLogText(const QString &accountName, const QString &instrumentId,
                                             LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                             int volume)
{
    // The arguments are filled in by a single arg call, so a percent sign in an account name is
    // not taken for a placeholder; their order must follow %1 to %6.
    return QStringLiteral("账号%1开始下单。%2 %3 %4 %5 %6")
        .arg(accountName, instrumentId, directionText(direction), offsetText(offset), PriceText::of(instrumentId, price),
             QString::number(volume));
}
