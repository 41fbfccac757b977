/*
 * Turns the lots a roll-over has to close or open into limit orders, and turns the broker's
 * answers back into lots. place prices, checks and books an order under a custom number before
 * sending it. Later, answered, error, report or reconcile finds that booking and settles its lots.
 * Closed lots are handed to the legs as due for opening and go out through sendDueOpen, while lots
 * of a failed or cancelled order are released, reordered or given up. m_sent remembers what was
 * sent, model.orders what was last reported. The refused and endInferred flags in m_sent keep
 * several messages about one order from moving its lots twice.
 */
#include "localCondOrder/manager/RollOverOrders.h"

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/OrderReturnNews.h"
#include "localCondOrder/manager/RollOverAccountLinks.h"
#include "localCondOrder/manager/RollOverLegs.h"
#include "localCondOrder/manager/RollOverQuoteBook.h"
#include "localCondOrder/manager/RollOverReconciler.h"
#include "localCondOrder/manager/RollOverReport.h"
#include "localCondOrder/manager/RollOverState.h"
#include "localCondOrder/manager/SentOrderOutcome.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/EngineOrderRegistry.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CustomNoUtil.h"

#include <QDateTime>

#include <easylogging++.h>

#include <algorithm>

namespace {

const QString chaseLimitText = QStringLiteral("有开仓单超过最大追单次数，无法继续追单");

// Whether the quote carries the price (absent is 1e8).
bool present(float price)
{
    return CondOrderPriceRule::isUsable(price);
}

} // namespace

RollOverOrders::RollOverOrders(Setup setup)
    : m_setup(std::move(setup))
{
}

// ---- placing orders ---------------------------------------------------------------

RollOverOrders::Placement RollOverOrders::place(PositionStrategyModel &model, LOCTradeOffsetType offset, int volume,
                                                int chaseCount)
{
    // Everything but an open counts as the close leg, which trades the contract being left. The
    // open leg trades the one being entered.
    const bool open = offset == LOCTradeOffsetType_Open;
    const QString instrumentId = open ? model.openInstrumentId : model.closeInstrumentId;
    if (model.state != PositionStrategyState_Running)
        return Placement::NotYet;
    const InstrumentQuoteModel *quote = m_setup.quotes->find(instrumentId);
    if (!quote || !present(quote->lastPrice)) {
        // Not a refusal: the registration's snapshot is still on its way.
        LOG(INFO) << QStringLiteral("无法找到ID为:%1 的合约的行情，无法执行报单").arg(instrumentId);
        return Placement::NotYet;
    }
    // The roll-over's direction is that of the position, not of the order. For Sell, the open leg
    // sells and the close leg buys; for any other value, the open leg buys and the close leg
    // sells.
    const LOCTradeDirectionType positionSide =
        model.direction == LOCTradeDirectionType_Sell ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const LOCTradeDirectionType direction = open ? positionSide
        : positionSide == LOCTradeDirectionType_Buy ? LOCTradeDirectionType_Sell
                                                    : LOCTradeDirectionType_Buy;
    // An open goes out as a single piece, so a result other than Sent means that none of its lots
    // left. sendDueOpen relies on this when it puts the whole volume back.
    const QList<RollOverClosePlanner::Piece> pieces = open
        ? QList<RollOverClosePlanner::Piece>{{LOCTradeOffsetType_Open, volume, false}}
        : closePieces(model, volume);
    for (const RollOverClosePlanner::Piece &piece : pieces) {
        const Placement placed = placeOne(model, piece.offset, direction, piece.volume, chaseCount, piece.split);
        // Stops at the first piece that does not go out. Pieces sent before it stay booked and
        // working, so for a close NotYet or Refused does not mean that nothing was sent.
        if (placed != Placement::Sent)
            return placed;
    }
    return Placement::Sent;
}

void RollOverOrders::sendDueOpen(PositionStrategyModel &model)
{
    // Tested before takeDueOpen, which takes the lots off the due count. A paused roll-over thus
    // keeps them due until it runs again.
    if (model.state != PositionStrategyState_Running)
        return;
    const std::optional<RollOverLegs::DueOpen> due = m_setup.legs->takeDueOpen(model.id);
    if (!due)
        return;
    // Only NotYet puts the lots back, with the same chase count, because nothing else has recorded
    // them. After Refused they were already handed to the legs in refused, so adding them here
    // would count them twice.
    if (place(model, LOCTradeOffsetType_Open, due->volume, due->chaseCount) == Placement::NotYet)
        m_setup.legs->openDue(model.id, due->volume, due->chaseCount);
}

// Only asks for the cancellation. The replacement is sent when the cancel is reported, through
// apply and onOpenCancelled, so the old and the new order do not work side by side. Until that
// report changes the status, each further call asks again.
void RollOverOrders::chase(const PositionStrategyModel &model, qint64 nowMs)
{
    for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
        const LOCOrderModel &order = it.value();
        // An order without a key has not been reported by the broker yet, and the key is what a
        // cancel request names.
        if (order.orderKey.isEmpty() || order.offset != LOCTradeOffsetType_Open || !isWorking(order.status))
            continue;
        const auto sent = m_sent.constFind(it.key());
        // One the client ended by inference is the trader's to look at.
        if (sent != m_sent.cend() && !sent->endInferred && nowMs - sent->sentMs > chaseAfterMs)
            cancel(order);
    }
}

// Lots these orders traded before the cancel takes effect are still opened: onCloseCancelled makes
// them due when the report arrives.
void RollOverOrders::cancelWorkingCloses(const PositionStrategyModel &model)
{
    for (const LOCOrderModel &order : qAsConst(model.orders)) {
        if (!order.orderKey.isEmpty() && isWorking(order.status) && order.offset != LOCTradeOffsetType_Open)
            cancel(order);
    }
}

QList<RollOverClosePlanner::Piece> RollOverOrders::closePieces(const PositionStrategyModel &model, int volume) const
{
    bool known = false;
    const InstrumentModel instrument =
        m_setup.managers->instrumentManager().getInstrument(model.closeInstrumentId, &known);
    const std::optional<TraderData> account =
        m_setup.managers->traderDataManager().findTraderDataByID(model.closeTradeId);
    // Without either, one close: the order check refuses it and says why.
    if (!known || !account)
        return {{LOCTradeOffsetType_Close, volume, false}};
    // Closes sent but not yet reported carry no order key. They are passed on separately so that
    // the planner can allow for lots already on their way out, which matters when several slices
    // follow each other quickly.
    QList<RollOverClosePlanner::UnreportedClose> unreported;
    for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
        const SentOrder sent = m_sent.value(it.key());
        if (!sent.open && !sent.refused && it->orderKey.isEmpty())
            unreported.append({it.key(), sent.offset, sent.volume});
    }
    return RollOverClosePlanner::pieces(model, instrument.exchange, *account, unreported, volume);
}

// Checks, prices, books and sends one order. Nothing is booked until the check has passed, so a
// refused order leaves no entry in m_sent or model.orders. The booking then has to be complete
// before the insert call, whose answer is looked up by custom number.
RollOverOrders::Placement RollOverOrders::placeOne(PositionStrategyModel &model, LOCTradeOffsetType offset,
                                                   LOCTradeDirectionType direction, int volume, int chaseCount,
                                                   bool split)
{
    const bool open = offset == LOCTradeOffsetType_Open;
    const QString accountKey = open ? model.openTradeId : model.closeTradeId;
    const QString accountName = open ? model.openAccountName : model.closeAccountName;
    const QString instrumentId = open ? model.openInstrumentId : model.closeInstrumentId;
    const LOCTradeHedgeType hedge = open ? model.openHedge : model.closeHedge;

    // The number is built from the time to the second, the weekday and the low eight bits of this
    // counter. Orders sent within one second therefore differ by the counter: 20001 gives 33,
    // 20002 gives 34, and after 256 orders the values repeat.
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
    request.confirmationPending = m_setup.links->confirmationPending(accountKey);
    // The counter price, moved the chase's ticks beyond it.
    const InstrumentQuoteModel *known = m_setup.quotes->find(instrumentId);
    const InstrumentQuoteModel quote = known ? *known : InstrumentQuoteModel();
    const EngineOrderCheck::Verdict verdict = EngineOrderCheck::check(
        m_setup.managers->traderDataManager(), m_setup.managers->referenceLookups(), request,
        [&](const InstrumentModel &instrument) -> std::optional<double> {
            // A buy is priced from the ask and a sell from the bid. place has only made sure of a
            // last price, and one side can still be empty, as at a price limit. Then no price is
            // returned, rather than falling back on the last one.
            const float counter = direction == LOCTradeDirectionType_Buy ? quote.askPrice1 : quote.bidPrice1;
            if (!present(counter))
                return std::nullopt;
            // The step is the same for every count above zero and does not grow with it. With a
            // tick of 0.2 and chaseOverTicks 2, a buy against an ask of 100.0 goes in at 100.4,
            // and a sell against a bid of 99.8 at 99.4.
            const double step = chaseCount > 0 ? model.chaseOverTicks * instrument.priceTick : 0.0;
            return double(counter) + (direction == LOCTradeDirectionType_Buy ? step : -step);
        });
    if (!verdict.allowed())
        return refusedBy(model, verdict, request, accountName, chaseCount);
    const double price = verdict.price;
    // onOpenCancelled reads this to number the next attempt. An order sent with count 0 has no
    // entry, reads as 0 and is followed by attempt 1.
    if (chaseCount > 0)
        chaseCounts.insert(customNo, chaseCount);

    RollOverReport::info(RollOverReport::orderText(customNo, instrumentId, price, direction, offset, volume,
                                                   chaseCount, split ? accountName : QString()));

    // Booked before the request: a refusal may come back before it returns.
    SentOrder sent;
    sent.strategyId = model.id;
    sent.open = open;
    sent.offset = offset;
    sent.volume = volume;
    sent.chaseCount = chaseCount;
    // A monotonic time, so a change of the system clock neither triggers nor delays a chase. chase
    // compares it with a nowMs that must come from the same clock.
    sent.sentMs = (*m_setup.monotonicMs)();
    sent.sentDay = m_setup.managers->accountDay(accountKey);
    m_sent.insert(customNo, sent);
    EngineOrderRegistry::instance().record(accountKey, customNo, EngineOrderRegistry::Owner_RollOver);
    // An empty entry marks the order as sent but unreported. report and error recognise an order
    // as the roll-over's by this key, and the empty orderKey is what closePieces and reconcile
    // test for.
    model.orders.insert(customNo, LOCOrderModel());
    if (open) {
        model.workingOpenVolume += volume;
    } else {
        m_setup.legs->closeSent(model.id, sent.sentMs);
        model.workingCloseVolume += volume;
    }
    (*m_setup.insert)(accountKey, instrumentId, direction, offset, price, volume, customNo,
                      LOCTradeOrderPriceType_LimitPrice, hedge,
                      [post = m_setup.post, this, customNo](LOCTradeCommandBase *command) {
                          // Later, not inside the placing that may still be on the stack.
                          const int result = command->result;
                          // Only the result number is carried into the task, so the task does not
                          // depend on the command still existing when it runs.
                          post([this, customNo, result] { answered(customNo, result); });
                      });
    if (!split)
        m_setup.announce(model);
    return Placement::Sent;
}

// Sorts a failed check into waiting or refusing. The first three cases pass by themselves, so they
// return NotYet without adding to the leg's refusals in a row; otherwise a long break could use up
// the chase limit. The rest are booked as refusals.
RollOverOrders::Placement RollOverOrders::refusedBy(PositionStrategyModel &model,
                                                    const EngineOrderCheck::Verdict &verdict,
                                                    const EngineOrderCheck::Order &request,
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
        RollOverReport::info(text);
        break;
    default:
        LOG(INFO) << text;
        break;
    }
    // The volume is that of the piece checked, not of the whole leg, so pieces of the same close
    // that were already sent are not affected.
    refused(model, request.offset == LOCTradeOffsetType_Open, request.volume, chaseCount, text);
    return Placement::Refused;
}

// The legs decide whether the lots wait or are given up. Giving up may settle the last open lots,
// so the end is tested after every booked refusal. A roll-over that has already ended is left
// untouched.
void RollOverOrders::refused(PositionStrategyModel &model, bool open, int volume, int chaseCount,
                             const QString &reason)
{
    if (!m_setup.legs->refused(model, open, volume, chaseCount, reason))
        return;
    m_setup.announce(model);
    m_setup.finishIfDone(model);
}

void RollOverOrders::cancel(const LOCOrderModel &order)
{
    (*m_setup.cancel)(order.tradeId, order.orderKey,
                      CancelRefusal::reportTo(order.accountName, RollOverReport::error));
}

// Handles the result of the insert call itself. Zero moves nothing, since what becomes of the
// order is told by its reports. Any other value books a refusal of the whole volume, as nothing
// can have traded.
void RollOverOrders::answered(int customNo, int result)
{
    if (result == 0)
        return;
    const QString text =
        QStringLiteral("移仓换月时，下单时返回了服务器端错误，%1").arg(tradeCommandResultText(result));
    RollOverReport::error(text);
    const auto sent = m_sent.find(customNo);
    if (sent == m_sent.end() || sent->refused)
        return;
    // Set before the roll-over is looked up, so the order stays settled even if its roll-over no
    // longer exists.
    sent->refused = true;
    PositionStrategyModel *model = m_setup.find(sent->strategyId);
    if (!model)
        return;
    // The order never reached the broker: no report of it will come.
    model->orders.remove(customNo);
    // The lots must leave the working count before refused runs, because refused may end the
    // roll-over on the strength of those counts.
    m_setup.legs->release(*model, sent->open, sent->volume);
    m_setup.announce(*model);
    refused(*model, sent->open, sent->volume, sent->chaseCount, text);
}

// ---- reports ------------------------------------------------------------------------

QString RollOverOrders::accountOf(const PositionStrategyModel &model, int customNo) const
{
    // A number missing from m_sent yields a default entry, which is not an open, and so the close
    // account.
    return m_sent.value(customNo).open ? model.openTradeId : model.closeTradeId;
}

bool RollOverOrders::report(PositionStrategyModel &model, const QString &tradeId, const LOCOrderModel &order)
{
    // The reference alone is not enough: the close and the open leg can belong to different
    // accounts, and a report from the other account must not be booked on this order.
    if (!RollOverState::booksOrders(model) || !model.orders.contains(order.orderRef)
        || accountOf(model, order.orderRef) != tradeId)
        return false;
    apply(model, order.orderRef, tradeId, order);
    return true;
}

// Live reports and listed orders both pass through here, so a replay has the same effect as the
// first delivery. Stale news is dropped and the report stored. An order with an inferred end goes
// to laterWord, and any other moves lots on its first final status. Partial fills are stored but
// not counted until then.
void RollOverOrders::apply(PositionStrategyModel &model, int customNo, const QString &tradeId,
                           const LOCOrderModel &order)
{
    LOCOrderModel &stored = model.orders[customNo];
    // Compared before stored is overwritten below; afterwards the growth in traded lots and the
    // change to a final status could no longer be seen.
    const OrderReturnNews news = OrderReturnNews::between(stored, order);
    if (news.stale)
        return;
    stored = order;
    if (stored.tradeId.isEmpty())
        stored.tradeId = tradeId;
    if (m_sent.value(customNo).endInferred) {
        laterWord(model, customNo, order, news.tradedGrowth);
        return;
    }
    const bool open = order.offset == LOCTradeOffsetType_Open;
    // Done before the final status is handled, so an order the broker took and then cancelled
    // still breaks the leg's run of refusals.
    if (SentOrderOutcome::ofReturn(order).outcome == SentOrderOutcome::Accepted
        && m_setup.legs->accepted(model, open))
        m_setup.announce(model);
    // Only the first final status moves the lots: a replayed or repeated
    // one would open, close or count them a second time.
    if (!news.final)
        return;
    switch (order.status) {
    case LOCTradeOrderStatusType_Error:
        onOrderError(model, customNo, order);
        break;
    case LOCTradeOrderStatusType_AllTraded:
        if (open) {
            model.doneVolume += order.volume;
            m_setup.announce(model);
            m_setup.finishIfDone(model);
        } else {
            // Closed lots are not done yet, only due for opening. A close of 3 lots makes 3 due,
            // and sendDueOpen orders them at once with chase count 1, or leaves them due if the
            // roll-over is paused.
            m_setup.legs->openDue(model.id, order.volume);
            sendDueOpen(model);
        }
        break;
    case LOCTradeOrderStatusType_Canceled:
        // Tested first, since an inferred end also carries the cancelled status. Treated as a real
        // cancel, it would send the untraded lots again.
        if (order.endInferred)
            onEndInferred(model, customNo, order);
        else if (open)
            onOpenCancelled(model, customNo, order);
        else
            onCloseCancelled(model, order);
        break;
    default:
        break;
    }
}

// The broker can announce the same failure here and through error. Whichever comes first sets
// refused, and the other then does nothing.
void RollOverOrders::onOrderError(PositionStrategyModel &model, int customNo, const LOCOrderModel &order)
{
    SentOrder &sent = m_sent[customNo];
    if (sent.refused)
        return;
    sent.refused = true;
    const bool open = order.offset == LOCTradeOffsetType_Open;
    // Only the untraded part failed. For a close of 5 lots with 2 traded, 3 are released and
    // booked as refused, and 2 become due for opening.
    const int lots = std::max(0, order.volume - order.volumeTraded);
    m_setup.legs->release(model, open, lots);
    if (!open && order.volumeTraded > 0)
        m_setup.legs->openDue(model.id, order.volumeTraded);
    const QString text = QStringLiteral("移仓报单错误：%1").arg(order.statusMessage);
    RollOverReport::error(text);
    m_setup.announce(model);
    refused(model, open, lots, sent.chaseCount, text);
    // Comes last because sending inserts into m_sent, which may move its entries: the reference
    // sent must not be used after this call.
    sendDueOpen(model);
}

void RollOverOrders::onOpenCancelled(PositionStrategyModel &model, int customNo, const LOCOrderModel &order)
{
    model.doneVolume += order.volumeTraded;
    // With maxChaseCount 3, the first open normally carries count 1, its replacements 2 and 3.
    // When the third is cancelled, next is 4 and its remaining lots are given up. If an order of 5
    // with count 1 had 2 traded, 2 are done and 3 go out again with count 2.
    const int next = chaseCounts.value(customNo, 0) + 1;
    if (next > model.maxChaseCount) {
        LOG(INFO) << QStringLiteral("移仓超过最大追单次数，无法执行报单");
        m_setup.legs->giveUp(model.id, order.volumeRemaining);
        model.memo = chaseLimitText;
        m_setup.announce(model);
        m_setup.finishIfDone(model);
    } else if (order.volumeRemaining > 0) {
        m_setup.legs->openDue(model.id, order.volumeRemaining, next);
        m_setup.announce(model);
        sendDueOpen(model);
    } else {
        m_setup.announce(model);
        m_setup.finishIfDone(model);
    }
}

// Splits the order: of 5 lots with 2 traded, 3 go back to be closed again and 2 become due for
// opening. If closing has been given up, release gives up the 3 instead, which can settle the
// roll-over, hence the test at the end.
void RollOverOrders::onCloseCancelled(PositionStrategyModel &model, const LOCOrderModel &order)
{
    m_setup.legs->release(model, false, order.volumeRemaining);
    m_setup.legs->openDue(model.id, order.volumeTraded);
    m_setup.announce(model);
    sendDueOpen(model);
    m_setup.finishIfDone(model);
}

void RollOverOrders::onEndInferred(PositionStrategyModel &model, int customNo, const LOCOrderModel &order)
{
    // Its fills are the broker's word: traded opens count as rolled, traded
    // closes are opened (at the resume, as for any close of a paused
    // roll-over). Its untraded lots may still work in the market: chased or
    // closed again they could be doubled, so they are given up. A close's
    // stay counted as working: no later slice closes them again.
    const bool open = order.offset == LOCTradeOffsetType_Open;
    const int untraded = std::max(0, order.volume - order.volumeTraded);
    if (open)
        model.doneVolume += order.volumeTraded;
    else
        m_setup.legs->openDue(model.id, order.volumeTraded);
    m_setup.legs->giveUp(model.id, untraded);
    // Sends further reports of this order to laterWord. refused stays unset on purpose, because
    // reconcile skips refused orders and a later list may still tell of new fills.
    m_sent[customNo].endInferred = true;
    pauseForTheTrader(model, QStringLiteral("移仓单%1的报单%2（未成交%3手）已不在柜台的报单列表中，未见柜台撤单，"
                                            "可能仍在市场中，不再重新报单，移仓已暂停，请检查账户委托和持仓")
                                 .arg(model.id)
                                 .arg(customNo)
                                 .arg(untraded));
}

// Suppose an open of 5 ended with 2 traded, so 2 were done and 3 given up. A later report of 4
// traded has a growth of 2: 4 are done and 1 stays given up. Without growth nothing moves,
// whatever the status says.
void RollOverOrders::laterWord(PositionStrategyModel &model, int customNo, const LOCOrderModel &order,
                               int tradedGrowth)
{
    if (tradedGrowth <= 0)
        return;
    const bool open = order.offset == LOCTradeOffsetType_Open;
    if (open)
        model.doneVolume += tradedGrowth;
    else
        m_setup.legs->openDue(model.id, tradedGrowth);
    m_setup.legs->regain(model.id, tradedGrowth);
    RollOverReport::info(QStringLiteral("移仓单%1的报单%2曾不在柜台的报单列表中，柜台现报告其又成交%3手，已计入移仓%4")
                              .arg(model.id)
                              .arg(customNo)
                              .arg(tradedGrowth)
                              .arg(open ? QString() : QStringLiteral("，平仓的手数待开仓")));
    m_setup.announce(model);
    // While the roll-over is still paused this sends nothing, and the newly closed lots stay due.
    sendDueOpen(model);
    m_setup.finishIfDone(model);
}

void RollOverOrders::pauseForTheTrader(PositionStrategyModel &model, const QString &reason)
{
    RollOverReport::error(reason);
    model.memo = reason;
    // Only a running roll-over changes state, so one that is already paused or ended keeps its
    // state and still gets the memo. runningChanged is called just for that transition.
    if (model.state == PositionStrategyState_Running) {
        model.state = PositionStrategyState_Paused;
        m_setup.runningChanged();
    }
    m_setup.announce(model);
}

void RollOverOrders::reconcile(PositionStrategyModel &model, const QString &tradeId,
                               const QList<LOCOrderModel> &listed, qint64 offlineSinceMs, int listDay)
{
    if (!RollOverState::booksOrders(model))
        return;
    // The orders are copied out first because the steps below change model.orders: lost and
    // unknowable remove entries, and apply may send new orders.
    QList<RollOverReconciler::SentOrder> own;
    for (auto it = model.orders.cbegin(); it != model.orders.cend(); ++it) {
        const SentOrder sent = m_sent.value(it.key());
        if (accountOf(model, it.key()) == tradeId && !sent.refused) {
            own.append({it.key(), it->orderKey, sent.open ? model.openInstrumentId : model.closeInstrumentId,
                        sent.sentMs, sent.sentDay, it->orderKey.isEmpty() || isWorking(it->status)});
        }
    }
    const RollOverReconciler::Outcome outcome = RollOverReconciler::match(own, listed, offlineSinceMs, listDay);
    // Each pair holds the custom number and the index of its match in listed. The match goes
    // through apply like a live report, so an order whose final status was already booked does not
    // move its lots again.
    for (const QPair<int, int> &found : outcome.found)
        apply(model, found.first, tradeId, listed.at(found.second));
    for (const int customNo : outcome.lost)
        lost(model, customNo);
    for (const int customNo : outcome.unknowable)
        unknowable(model, customNo);
}

// Takes the order out of the books for good. Its untraded lots are given up rather than released,
// since released close lots would be sent again although the first order may have traded.
void RollOverOrders::unknowable(PositionStrategyModel &model, int customNo)
{
    SentOrder &sent = m_sent[customNo];
    sent.refused = true;
    const LOCOrderModel last = model.orders.take(customNo);
    // What the broker reported traded is known; the rest may or may not be.
    const int traded = std::max(0, std::min(last.volumeTraded, sent.volume));
    if (sent.open)
        model.doneVolume += traded;
    else
        m_setup.legs->openDue(model.id, traded);
    m_setup.legs->giveUp(model.id, sent.volume - traded);
    pauseForTheTrader(model, QStringLiteral("移仓单%1上次报单%2的结果无法确认（不在新交易日的委托中），%3手不再报单，"
                                            "移仓已暂停，请检查账户委托和持仓")
                                 .arg(model.id)
                                 .arg(customNo)
                                 .arg(sent.volume - traded));
}

// For an order that never arrived, so the whole volume is free again and this does not count as a
// refusal.
void RollOverOrders::lost(PositionStrategyModel &model, int customNo)
{
    SentOrder &sent = m_sent[customNo];
    sent.refused = true;
    LOG(INFO) << QStringLiteral("移仓换月:报单%1未送达交易所，重新报单").arg(customNo);
    model.orders.remove(customNo);
    m_setup.legs->release(model, sent.open, sent.volume);
    // For a close, release alone returns the lots for sending. An open's lots have to be made due
    // again, with the unchanged chase count because this attempt never reached the market.
    if (sent.open)
        m_setup.legs->openDue(model.id, sent.volume, sent.chaseCount);
    m_setup.announce(model);
    sendDueOpen(model);
}

bool RollOverOrders::error(PositionStrategyModel &model, const QString &errorMsg, const LOCOrderModel &order)
{
    if (!model.orders.contains(order.orderRef))
        return false;
    const auto sent = m_sent.find(order.orderRef);
    // Still true: the order belongs to this roll-over and its refusal is already booked, so the
    // caller need not look further.
    if (sent == m_sent.end() || sent->refused)
        return true;
    sent->refused = true;
    const int lots = sent->volume;
    // Released before refused, as in answered, so that the test for the end does not see these
    // lots as still working.
    m_setup.legs->release(model, sent->open, lots);
    const QString text = QStringLiteral("移仓报单错误：%1").arg(errorMsg);
    RollOverReport::error(text);
    m_setup.announce(model);
    refused(model, sent->open, lots, sent->chaseCount, text);
    return true;
}
