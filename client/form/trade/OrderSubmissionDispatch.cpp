/*
 * Turns an entered order into calls on the trading managers. `plan` hands the request and a
 * per-account snapshot to OrderSubmissionPlanner::dispatch and gets back a list of steps; `run`
 * then walks that list and makes the matching manager call or log entry for each step.
 * `candidateOf`, `admission` and `positionLookup` serve the earlier stages, account selection and
 * volume sharing, by wrapping trader data in values and callables the planner accepts. The account
 * key ties the stages together: it is the account's tradeId, and it travels through items and
 * steps back into `getAccount`.
 */
#include "form/trade/OrderSubmissionDispatch.h"

#include "localStrategy/LocalStrategyManager.h"
#include "localctp/localmanager/DelayBackhandTask.h"
#include "localctp/localmanager/LOCComplicatedTradeManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localmanager/TradeOrderInsertTimer.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/TraderDataManager.h"
#include "model/OrderVolumeRule.h"
#include "util/CodeText.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"

using Step = OrderSubmissionPlanner::Step;
using StepKind = OrderSubmissionPlanner::StepKind;

namespace {

// The chooser's strategy for one account's share of the request.
StrategyModel strategyOf(const StrategyModel &strategyTemplate, const Step &step, const OrderRequestModel &request,
                         double price)
{
    // Works on a copy, since one template serves several steps; the fields not overwritten below
    // keep the chooser's values.
    StrategyModel model = strategyTemplate;
    model.order.accountKey = step.accountId;
    model.order.accountName = step.accountName;
    model.order.instrumentId = request.instrumentId;
    model.order.price = price;
    // Volume and offset come from the step, not the request: a close of 5 lots with 2 held today
    // can arrive as two steps, 2 close-today and 3 close, and each becomes its own strategy.
    model.order.volume = step.volume;
    model.order.offset = step.offset;
    model.order.direction = request.direction;
    return model;
}

// The task takes its lots and delay from the step and its instrument and direction from the
// request; no price is copied into it.
DelayBackhandTask delayedBackhandOf(const Step &step, const OrderRequestModel &request)
{
    DelayBackhandTask task;
    task.accountId = step.accountId;
    task.accountName = step.accountName;
    task.instrumentId = request.instrumentId;
    task.direction = request.direction;
    task.volume = step.volume;
    task.delayType = step.delayType;
    task.delayValue = step.delayValue;
    return task;
}

} // namespace

OrderSubmissionPlanner::Candidate OrderSubmissionDispatch::candidateOf(const TraderDataManager &traders,
                                                                       const TraderData &account)
{
    return {account.tradeId, account.account.accountName, account.outer != 0,
            OrderVolumeRule::effectiveRatio(account.account.ratio, traders.ratioOrderEnabled.load())};
}

QList<Step> OrderSubmissionDispatch::plan(TraderDataManager *traders, const OrderRequestModel &request,
                                          const QList<AccountOrderItem> &items, bool strategy)
{
    // Captures by reference, which holds because dispatch calls it while planning and returns a
    // finished list that keeps no reference to it.
    const auto account = [&](const QString &accountId) {
        OrderSubmissionPlanner::AccountState state;
        const TraderData *data = traders->getAccount(accountId);
        // The default state has found = false, which the planner turns into a refusal line for
        // this account instead of an order.
        if (!data)
            return state;
        state.found = true;
        state.status = data->status;
        state.settlementUnconfirmed = data->settlementUnconfirmed;
        // The position only feeds the close-today split of a plain close. Opens skip that split
        // and a close-and-reverse goes whole, so for them the lookup is left out and the position
        // stays at its default.
        if (request.offset == LOCTradeOffsetType_Close && !request.backhand)
            state.position = traders->getAccountPositionInfo(data->account.id, request.instrumentId);
        return state;
    };
    return OrderSubmissionPlanner::dispatch(request, items, account, &connectionStateText, strategy);
}

std::function<OrderEntryPlanner::PositionInfo(const QString &key)>
OrderSubmissionDispatch::positionLookup(TraderDataManager *traders, const QString &instrumentId)
{
    // Captures the pointer and a copy of the instrument id because the returned function outlives
    // this call; the trader data must outlive the function. The key finds the account, while the
    // position is asked for by the account's own id.
    return [traders, instrumentId](const QString &key) {
        const TraderData *data = traders->getAccount(key);
        return data ? traders->getAccountPositionInfo(data->account.id, instrumentId)
                    : OrderEntryPlanner::PositionInfo();
    };
}

std::function<bool(const OrderSubmissionPlanner::Candidate &)>
OrderSubmissionDispatch::admission(TraderDataManager *traders, const QString &instrumentId,
                                   LOCTradeDirectionType direction,
                                   const std::function<LOCTradeOffsetType(const QString &key)> &offsetOf, double price,
                                   int volume)
{
    // Copies what it captures, including `offsetOf`, so the predicate can be kept after the
    // caller's arguments are gone. `traders` is copied as a pointer and must still exist when the
    // predicate runs.
    return [=](const OrderSubmissionPlanner::Candidate &candidate) {
        // The order test comes first and && stops there on a refusal, so the repeat guard does not
        // record an order for an account that was turned down anyway.
        return traders->orderTest(candidate.key) == TraderDataManager::OrderTestProcessingResult_Allow
            && !traders->checkOrderDuplication(candidate.key, instrumentId, direction, offsetOf(candidate.key), price,
                                               volume);
    };
}

std::function<bool(const OrderSubmissionPlanner::Candidate &)>
OrderSubmissionDispatch::admission(TraderDataManager *traders, const QString &instrumentId,
                                   LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                   int volume)
{
    // One offset for all accounts is the per-account form with a function that ignores the key.
    return admission(traders, instrumentId, direction, [offset](const QString &) { return offset; }, price, volume);
}

void OrderSubmissionDispatch::run(const QList<Step> &steps, const OrderRequestModel &request,
                                  const StrategyModel &strategyTemplate, const Targets &targets)
{
    // One reading gives the immediate orders of a dispatch the same time, even if the loop runs
    // across a second or midnight.
    const QDateTime now = targets.clock ? targets.clock() : QDateTime::currentDateTime();
    const QTime time = now.time();
    const auto dayOfWeek = static_cast<signed char>(now.date().dayOfWeek());
    LOCTradeProcessManager *engine = targets.engine ? targets.engine : LOCTradeProcessManager::instance();
    TraderDataManager *traders = targets.traders ? targets.traders : TraderDataManager::instance();
    // Rounded with the same function the planner uses for its log lines, so the price logged and
    // the price sent agree.
    const double price = OrderSubmissionPlanner::sentPrice(request.price, request.instrument);
    for (const Step &step : steps) {
        const auto source = static_cast<signed char>(step.source);
        switch (step.kind) {
        case StepKind::Log:
            LogManager::instance()->addLog(step.level, step.text);
            break;
        case StepKind::Insert: {
            // Time and weekday are equal for the whole dispatch, so source and legFlag are what
            // differ between orders: the two parts of one account's split close share the source
            // and differ in legFlag.
            const int customNo = CustomNoUtil::getCustomNo(CustomNoNormal, time.hour(), time.minute(), time.second(),
                                                           dayOfWeek, source, step.legFlag);
            // The callback holds its own copy of the name, so it does not depend on `steps` still
            // existing when the reply comes.
            const QString accountName = step.accountName;
            engine->reqOrderInsert(step.accountId, request.instrumentId, request.direction, step.offset, price,
                                   step.volume, customNo, request.priceType,
                                   request.hedge, [accountName](LOCTradeCommandBase *command) {
                                       // A null command or a result of 0 leaves no log line.
                                       if (command && command->result != 0)
                                           LogManager::instance()->addLog(
                                               3, QStringLiteral("账号[%1]下开仓单时返回了服务器端错误，错误号为[%2]")
                                                      .arg(accountName)
                                                      .arg(command->result));
                                   });
            break;
        }
        case StepKind::DelayedInsert: {
            // The timer is also given the account's data, so the account is looked up again here.
            // If it is unknown by now this step is dropped; the break leaves the switch, and the
            // loop goes on with the next step.
            const TraderData *data = traders->getAccount(step.accountId);
            if (!data)
                break;
            TradeOrderInsertTimer *timer = targets.timer ? targets.timer : TradeOrderInsertTimer::instance();
            timer->addDelayedOrderInsert(step.accountId, step.accountName, request.instrumentId, request.direction,
                                         step.offset, price, step.volume,
                                         CustomNoUtil::getCurrentCustomNo(source, step.legFlag),
                                         request.priceType, request.hedge,
                                         step.delayType, step.delayValue, data->account);
            break;
        }
        case StepKind::Strategy: {
            LocalStrategyManager *strategies =
                targets.strategies ? targets.strategies : LocalStrategyManager::instance();
            strategies->addStrategy(strategyOf(strategyTemplate, step, request, price));
            break;
        }
        case StepKind::Backhand: {
            LOCComplicatedTradeManager *backhands =
                targets.backhands ? targets.backhands : LOCComplicatedTradeManager::instance();
            // The result comes back directly rather than through a callback. The step's volume and
            // the request price are not passed on.
            const int result = backhands->closeAndBackhand(step.accountId, request.instrumentId, request.direction,
                                                           time.hour(), time.minute(), time.second(), dayOfWeek,
                                                           source, true);
            // A refusal is logged under the account's name and does not stop the steps that
            // follow.
            if (result != CloseAndBackhandReturnType_Success)
                LogManager::instance()->addLog(3, QStringLiteral("用户%1反手下单时返回了错误，%2")
                                                      .arg(step.accountName,
                                                           OrderSubmissionPlanner::backhandResultText(result)));
            break;
        }
        case StepKind::DelayedBackhand: {
            TradeOrderInsertTimer *timer = targets.timer ? targets.timer : TradeOrderInsertTimer::instance();
            timer->addDelayedBackhand(delayedBackhandOf(step, request));
            break;
        }
        }
    }
}
