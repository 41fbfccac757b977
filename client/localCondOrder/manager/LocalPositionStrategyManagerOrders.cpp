// LocalPositionStrategyManager: the tick that sends the legs of the
// roll-overs, the placing of their orders, and their refusals.
#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/RollOverClosePlanner.h"
#include "localCondOrder/manager/RollOverReport.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/EngineOrderRegistry.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CustomNoUtil.h"

#include <QTimerEvent>

#include <easylogging++.h>

#include <algorithm>

namespace {

// Whether the quote carries the price (absent is 1e8).
bool present(float price)
{
    return CondOrderPriceRule::isUsable(price);
}

} // namespace

void LocalPositionStrategyManager::startTick()
{
    if (timerId < 0)
        timerId = startTimer(tickIntervalMs, Qt::CoarseTimer);
    if (timerId <= 0)
        LOG(ERROR) << "无法启动移仓的定时器";
}

void LocalPositionStrategyManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        onTick();
}

void LocalPositionStrategyManager::onTick()
{
    const QTime timeOfDay = m_services.timeOfDay();
    const qint64 now = nowMs();
    for (int i = 0; i < strategies.size(); ++i) {
        PositionStrategyModel &model = strategies[i];
        Progress &run = progress[model.id];
        run.closeWaits = false;
        run.openWaits = false;
        if (model.state == PositionStrategyState_NotStarted && model.startTime < timeOfDay) {
            model.state = PositionStrategyState_Running;
            reportStart(model, true);
            checkQuoteRegist();
            announce(model);
        }
        if (model.state != PositionStrategyState_Running || finishIfDone(model))
            continue;

        for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
            const LOCOrderModel &order = it.value();
            if (order.orderKey.isEmpty() || order.offset != LOCTradeOffsetType_Open || !isWorking(order.status))
                continue;
            const auto sent = sentOrders.constFind(it.key());
            if (sent != sentOrders.cend() && now - sent->sentMs > chaseAfterMs)
                cancelOrder(order);
        }

        sendDueOpen(model);

        if (model.state != PositionStrategyState_Running || model.rollType != 0 || run.closeGivenUp)
            continue;
        if (model.basisOrIntervalInt > 0) {
            const int lot = std::min(model.volume - model.workingCloseVolume, model.maxVolumePerOrder);
            const bool due = run.lastCloseMs < 0 || now - run.lastCloseMs > qint64(model.basisOrIntervalInt) * 1000;
            if (due && lot > 0)
                doOrder(model, LOCTradeOffsetType_Close, lot, 0);
            continue;
        }
        int remaining = model.volume - model.workingCloseVolume;
        while (remaining > 0 && model.state == PositionStrategyState_Running) {
            const int lot = std::min(remaining, model.maxVolumePerOrder);
            if (doOrder(model, LOCTradeOffsetType_Close, lot, 0) != Placement::Sent)
                break;
            remaining -= lot;
        }
    }
}

bool LocalPositionStrategyManager::finishIfDone(PositionStrategyModel &model)
{
    const Progress &run = progress[model.id];
    if (model.state != PositionStrategyState_Running || model.volume - model.doneVolume - run.givenUp > 0)
        return false;
    model.state = run.givenUp > 0 ? PositionStrategyState_Stopped : PositionStrategyState_Completed;
    model.endTime = m_services.timeOfDay();
    checkQuoteRegist();
    announce(model);
    return true;
}

void LocalPositionStrategyManager::sendDueOpen(PositionStrategyModel &model)
{
    Progress &run = progress[model.id];
    if (model.state != PositionStrategyState_Running || run.openDue <= 0 || run.openWaits)
        return;
    const int volume = run.openDue;
    const int chase = run.openDueChase;
    run.openDue = 0;
    run.openDueChase = 1;
    const Placement placed = doOrder(model, LOCTradeOffsetType_Open, volume, chase);
    if (placed == Placement::NotYet) {
        Progress &again = progress[model.id];
        again.openDue += volume;
        again.openDueChase = std::max(again.openDueChase, chase);
    }
}

void LocalPositionStrategyManager::legAccepted(PositionStrategyModel &model, bool open)
{
    Progress &run = progress[model.id];
    (open ? run.openRefusals : run.closeRefusals) = 0;
    if (run.refusalMemo.isEmpty() || run.refusalOfOpen != open)
        return;
    if (model.memo == run.refusalMemo) {
        model.memo.clear();
        announce(model);
    }
    run.refusalMemo.clear();
}

void LocalPositionStrategyManager::refused(PositionStrategyModel &model, bool open, int volume, int chaseCount,
                                           const QString &reason)
{
    if (hasEnded(model))
        return;
    Progress &run = progress[model.id];
    // The row says why the leg waits until an order of it is taken again;
    // lots given up keep their reason for good.
    model.memo = reason;
    run.refusalMemo = reason;
    run.refusalOfOpen = open;
    if (open) {
        run.openDue += volume;
        run.openDueChase = std::max(run.openDueChase, chaseCount);
        run.openWaits = true;
        if (++run.openRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓开仓报单被拒超过最大追单次数，放弃%1手").arg(run.openDue);
            run.givenUp += run.openDue;
            run.openDue = 0;
            run.refusalMemo.clear();
        }
    } else {
        run.closeWaits = true;
        if (!run.closeGivenUp && ++run.closeRefusals > model.maxChaseCount) {
            LOG(INFO) << QStringLiteral("移仓平仓报单被拒超过最大追单次数，停止平仓");
            run.closeGivenUp = true;
            run.givenUp += model.volume - model.workingCloseVolume;
            run.refusalMemo.clear();
        }
    }
    announce(model);
    finishIfDone(model);
}

// ---- placing orders ---------------------------------------------------------------

LocalPositionStrategyManager::Placement LocalPositionStrategyManager::doOrder(PositionStrategyModel &model,
                                                                              LOCTradeOffsetType offset,
                                                                              int volume, int chaseCount)
{
    const bool open = offset == LOCTradeOffsetType_Open;
    const QString instrumentId = open ? model.openInstrumentId : model.closeInstrumentId;
    if (model.state != PositionStrategyState_Running)
        return Placement::NotYet;
    if (!quotes.contains(instrumentId) || !present(quotes.value(instrumentId).lastPrice)) {
        // Not a refusal: the registration's snapshot is still on its way.
        LOG(INFO) << QStringLiteral("无法找到ID为:%1 的合约的行情，无法执行报单").arg(instrumentId);
        return Placement::NotYet;
    }
    const LOCTradeDirectionType positionSide =
        model.direction == LOCTradeDirectionType_Sell ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const LOCTradeDirectionType direction = open ? positionSide
        : positionSide == LOCTradeDirectionType_Buy ? LOCTradeDirectionType_Sell
                                                    : LOCTradeDirectionType_Buy;
    const QList<RollOverClosePlanner::Piece> pieces = open
        ? QList<RollOverClosePlanner::Piece>{{LOCTradeOffsetType_Open, volume, false}}
        : closePieces(model, volume);
    for (const RollOverClosePlanner::Piece &piece : pieces) {
        const Placement placed = placeOne(model, piece.offset, direction, piece.volume, chaseCount, piece.split);
        if (placed != Placement::Sent)
            return placed;
    }
    return Placement::Sent;
}

QList<RollOverClosePlanner::Piece> LocalPositionStrategyManager::closePieces(const PositionStrategyModel &model,
                                                                             int volume) const
{
    bool known = false;
    const InstrumentModel instrument = instrumentTable().getInstrument(model.closeInstrumentId, &known);
    const std::optional<TraderData> account = traderData().findTraderDataByID(model.closeTradeId);
    // Without either, one close: the order check refuses it and says why.
    if (!known || !account)
        return {{LOCTradeOffsetType_Close, volume, false}};
    QList<RollOverClosePlanner::UnreportedClose> unreported;
    for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
        const SentOrder sent = sentOrders.value(it.key());
        if (!sent.open && !sent.refused && it->orderKey.isEmpty())
            unreported.append({it.key(), sent.offset, sent.volume});
    }
    return RollOverClosePlanner::pieces(model, instrument.exchange, *account, unreported, volume);
}

LocalPositionStrategyManager::Placement LocalPositionStrategyManager::placeOne(
    PositionStrategyModel &model, LOCTradeOffsetType offset, LOCTradeDirectionType direction, int volume,
    int chaseCount, bool split)
{
    const bool open = offset == LOCTradeOffsetType_Open;
    const QString accountKey = open ? model.openTradeId : model.closeTradeId;
    const QString accountName = open ? model.openAccountName : model.closeAccountName;
    const QString instrumentId = open ? model.openInstrumentId : model.closeInstrumentId;
    const LOCTradeHedgeType hedge = open ? model.openHedge : model.closeHedge;

    ++orderSequence;
    const QDateTime now = QDateTime::currentDateTime();
    const int customNo = CustomNoUtil::getCustomNo(CustomNoNormal, now.time().hour(), now.time().minute(),
                                                   now.time().second(), qint8(now.date().dayOfWeek()),
                                                   qint8(orderSequence & 0xff), false);
    EngineOrderCheck::Order request;
    request.accountKey = accountKey;
    request.instrumentId = instrumentId;
    request.direction = direction;
    request.offset = offset;
    request.volume = volume;
    request.confirmationPending = awaitingConfirm.contains(accountKey);
    // The counter price, moved the chase's ticks beyond it.
    const InstrumentQuoteModel quote = quotes.value(instrumentId);
    const EngineOrderCheck::Verdict verdict = EngineOrderCheck::check(
        traderData(), m_services.referenceLookups(), request,
        [&](const InstrumentModel &instrument) -> std::optional<double> {
            const float counter = direction == LOCTradeDirectionType_Buy ? quote.askPrice1 : quote.bidPrice1;
            if (!present(counter))
                return std::nullopt;
            const double step = chaseCount > 0 ? model.chaseOverTicks * instrument.priceTick : 0.0;
            return double(counter) + (direction == LOCTradeDirectionType_Buy ? step : -step);
        });
    if (!verdict.allowed())
        return refusedBy(model, verdict, request, accountName, chaseCount);
    const double price = verdict.price;
    if (chaseCount > 0)
        chaseCounts.insert(customNo, chaseCount);

    logInfoShown(RollOverReport::orderText(customNo, instrumentId, price, direction, offset, volume, chaseCount,
                                           split ? accountName : QString()));

    // Booked before the request: a refusal may come back before it returns.
    SentOrder sent;
    sent.strategyId = model.id;
    sent.open = open;
    sent.offset = offset;
    sent.volume = volume;
    sent.chaseCount = chaseCount;
    sent.sentMs = nowMs();
    sent.sentDay = m_services.accountDay(accountKey);
    sentOrders.insert(customNo, sent);
    EngineOrderRegistry::instance().record(accountKey, customNo, EngineOrderRegistry::Owner_RollOver);
    model.orders.insert(customNo, LOCOrderModel());
    if (open) {
        model.workingOpenVolume += volume;
    } else {
        progress[model.id].lastCloseMs = sent.sentMs;
        model.workingCloseVolume += volume;
    }
    m_services.insert(accountKey, instrumentId, direction, offset, price, volume, customNo,
                      LOCTradeOrderPriceType_LimitPrice, hedge, [this, customNo](LOCTradeCommandBase *command) {
                          // Later, not inside the placing that may still be on the stack.
                          const int result = command->result;
                          inbox.post([this, customNo, result] { onInsertAnswered(customNo, result); });
                      });
    if (!split)
        announce(model);
    return Placement::Sent;
}

void LocalPositionStrategyManager::cancelOrder(const LOCOrderModel &order)
{
    m_services.cancel(order.tradeId, order.orderKey, CancelRefusal::reportTo(order.accountName, logError));
}

void LocalPositionStrategyManager::releaseLots(PositionStrategyModel &model, bool open, int lots)
{
    Progress &run = progress[model.id];
    if (open)
        model.workingOpenVolume -= lots;
    else if (run.closeGivenUp)
        run.givenUp += lots; // no close is sent again
    else
        model.workingCloseVolume -= lots;
}

void LocalPositionStrategyManager::onInsertAnswered(int customNo, int result)
{
    if (result == 0)
        return;
    const QString text =
        QStringLiteral("移仓换月时，下单时返回了服务器端错误，%1").arg(tradeCommandResultText(result));
    logError(text);
    const auto sent = sentOrders.find(customNo);
    if (sent == sentOrders.end() || sent->refused)
        return;
    sent->refused = true;
    const int index = indexOf(sent->strategyId);
    if (index < 0)
        return;
    PositionStrategyModel &model = strategies[index];
    // The order never reached the broker: no report of it will come.
    model.orders.remove(customNo);
    releaseLots(model, sent->open, sent->volume);
    announce(model);
    refused(model, sent->open, sent->volume, sent->chaseCount, text);
}

LocalPositionStrategyManager::Placement LocalPositionStrategyManager::refusedBy(
    PositionStrategyModel &model, const EngineOrderCheck::Verdict &verdict, const EngineOrderCheck::Order &request,
    const QString &accountName, int chaseCount)
{
    const QString text = EngineOrderCheck::refusalText(verdict, request, accountName, QStringLiteral("移仓换月:"));
    switch (verdict.refusal) {
    case EngineOrderCheck::AccountOffline:
    case EngineOrderCheck::SettlementUnconfirmed:
    case EngineOrderCheck::ProductNotTrading:
        // Not refusals: the leg waits until the account is back and
        // confirmed, or the product trades again after its break.
        LOG(INFO) << text;
        return Placement::NotYet;
    case EngineOrderCheck::NoPrice:
        logInfoShown(text);
        break;
    default:
        LOG(INFO) << text;
        break;
    }
    refused(model, request.offset == LOCTradeOffsetType_Open, request.volume, chaseCount, text);
    return Placement::Refused;
}
