/*
 * Closes a position and, once the closing orders have filled, opens the same volume in the
 * opposite direction. closeAndBackhand checks the request, fetches a quote, stores a record and
 * sends one or two closing orders. Order notifications and refused commands then update the
 * record's legs, and checkBackhandState moves its state on and hands back the reverse order when
 * it is due. Records and states are guarded by m_mutex; orders are built under it but sent after
 * its release, because the command callback takes the same lock.
 */
#include "localctp/localmanager/LOCComplicatedTradeManager.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "model/CloseTodayRule.h"
#include "model/TickPrice.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"
#include "util/StringUtil.h"

#include <QDateTime>

#include <easylogging++.h>

#include <algorithm>

namespace {

// A null reply gives a snapshot without entries, which usableQuote turns down like an empty
// answer.
template <class Message>
LOCComplicatedTradeManager::Snapshot snapshotOf(const std::unique_ptr<Message> &reply)
{
    LOCComplicatedTradeManager::Snapshot snapshot;
    if (reply) {
        snapshot.result = reply->result;
        snapshot.entries = reply->quoteList();
    }
    return snapshot;
}

// The fetch used when the constructor is given none. Outer instruments are asked for under their
// own session id.
LOCComplicatedTradeManager::Snapshot fetchFromMarket(const QString &instrumentId, bool outer, bool backup)
{
    MarketManager *market = MarketManager::instance();
    const QStringList ids{instrumentId};
    if (outer) {
        const int session = market->getOuterSessionId();
        return backup ? snapshotOf(HttpCommUtil::fetchOuterBackupQuote(session, ids))
                      : snapshotOf(HttpCommUtil::fetchOuterQuote(session, ids));
    }
    const int session = market->getSessionId();
    return backup ? snapshotOf(HttpCommUtil::fetchBackupQuote(session, ids))
                  : snapshotOf(HttpCommUtil::fetchQuote(session, ids));
}

// The first position of the instrument in the direction, if any.
const LOCInvestorPositionModel *findPosition(const TraderData &account, const QString &instrumentId,
                                             LOCTradeDirectionType direction)
{
    // Iterates by reference because the result points into account.positions: it is good only
    // while the caller's copy of the account lives.
    for (const LOCInvestorPositionModel &position : account.positions) {
        if (position.instrumentId == instrumentId && position.direction == direction)
            return &position;
    }
    return nullptr;
}

// The lots a close-and-reverse closes and reverses.
struct HeldLots
{
    int yesterday = 0;
    int today = 0;
    int position = 0;
};

// An instrument's position in the direction, or as many lots of a
// combination as both legs hold (counted as yesterday's); none when there is
// nothing to close.
std::optional<HeldLots> heldLots(const TraderData &account, const QString &instrumentId,
                                 LOCTradeDirectionType direction, bool isCombination)
{
    HeldLots lots;
    if (!isCombination) {
        const LOCInvestorPositionModel *held = findPosition(account, instrumentId, direction);
        if (!held || held->position == 0)
            return std::nullopt;
        lots.yesterday = held->yesterdayVolume;
        lots.today = held->todayVolume;
        lots.position = held->position;
        return lots;
    }
    bool found = false;
    const CombinationInstrumentModel combination =
        MarketCombinationManager::instance()->getCombinationInstrumentModel(instrumentId, &found);
    if (!found) {
        LOG(ERROR) << QStringLiteral("未能获取到组合合约为%1的对应合约基本信息").arg(instrumentId);
        return std::nullopt;
    }
    const LOCInvestorPositionModel *leg1 = findPosition(account, combination.leg1.instrumentID, direction);
    const LOCInvestorPositionModel *leg2 = findPosition(account, combination.leg2.instrumentID, direction);
    if (!leg1 || !leg2 || leg1->position == 0 || leg2->position == 0)
        return std::nullopt;
    // Only lots held on both legs count: with 5 on one and 3 on the other, 3 are closed and
    // reversed. Today's lots stay 0, so a combination gets a single closing order.
    lots.position = std::min(leg1->position, leg2->position);
    lots.yesterday = lots.position;
    return lots;
}

// A new operation's record, its closing lots split by the exchange's rule.
std::unique_ptr<BackhandManageData> newBackhandRecord(const QString &accountId, const QString &accountName,
                                                      const QString &instrumentId, LOCTradeDirectionType direction,
                                                      const HeldLots &lots)
{
    auto record = std::make_unique<BackhandManageData>();
    record->accountId = accountId;
    record->accountName = accountName;
    record->instrumentId = instrumentId;
    record->direction = direction;
    record->closeVolume = lots.yesterday;
    record->closeTodayVolume = lots.today;
    record->reverseVolume = lots.position;
    // An instrument not known keeps its lots apart: the safer reading.
    bool found = false;
    const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(instrumentId, &found);
    // With 2 lots from yesterday and 3 from today, an exchange under the close-today rule gets two
    // orders, close 2 and close-today 3; elsewhere one order closes all 5. The reverse volume is
    // the whole position either way.
    if (found && !CloseTodayRule::appliesTo(instrument.exchange)) {
        record->closeVolume = lots.yesterday + lots.today;
        record->closeTodayVolume = 0;
    }
    return record;
}

// Sets a leg's flags from an order status: cancelled and rejected orders
// failed, filled ones finished.
void takeStatus(BackhandLeg &leg, int status, bool keepUnfinished)
{
    if (status == LOCTradeOrderStatusType_Canceled || status == LOCTradeOrderStatusType_Error) {
        leg.failed = true;
        // A failed leg is finished too: checkBackhandState waits for every used leg to finish
        // before it looks at failures, so an unfinished one would keep the operation active and
        // later requests refused as duplicates.
        leg.finished = true;
    } else if (keepUnfinished) {
        // An error need not end the order, as when a cancel is refused while the order still
        // works, so its flags stay as they were.
        return;
    } else if (status == LOCTradeOrderStatusType_AllTraded) {
        leg.failed = false;
        leg.finished = true;
    } else {
        // A status that is not an end reopens the leg, even one marked failed before.
        leg.failed = false;
        leg.finished = false;
    }
}

// Serves the reverse as well as the close: a long position is sold to close it and sold again to
// open the short one.
LOCTradeDirectionType closingDirection(int positionDirection)
{
    return positionDirection == LOCTradeDirectionType_Buy ? LOCTradeDirectionType_Sell
                                                           : LOCTradeDirectionType_Buy;
}

} // namespace

LOCComplicatedTradeManager *LOCComplicatedTradeManager::instance()
{
    return SingletonHolder<LOCComplicatedTradeManager>::get(ExitOrder::LOCComplicatedTradeManagerPlace);
}

LOCComplicatedTradeManager::LOCComplicatedTradeManager(LOCTradeProcessManager *engine,
                                                       std::shared_ptr<LOCAccountDirectory> accounts,
                                                       SnapshotFetch fetch)
    : m_engine(engine)
    , m_accounts(accounts ? std::move(accounts) : LOCAccountDirectory::installed())
    , m_fetch(fetch ? std::move(fetch) : SnapshotFetch(&fetchFromMarket))
{
    // Registration replays the current order lists into orderChanged, which ignores that change
    // type. The directory is picked up only here, so one installed later is not seen and requests
    // then find no account.
    if (m_accounts)
        m_accounts->addOrderListener(this);
    else
        LOG(ERROR) << "反手管理未能取得账户数据";
}

LOCComplicatedTradeManager::~LOCComplicatedTradeManager()
{
    // Stops the notifications only; callbacks of orders already handed to the engine check m_alive
    // instead.
    if (m_accounts)
        m_accounts->removeOrderListener(this);
}

LOCTradeProcessManager *LOCComplicatedTradeManager::engine() const
{
    // Looked up at each use when none was injected, so the constructor does not touch the shared
    // engine.
    return m_engine ? m_engine : LOCTradeProcessManager::instance();
}

QString LOCComplicatedTradeManager::returnTypeText(int result)
{
    switch (result) {
    case CloseAndBackhandReturnType_NoPositionData:
        return QStringLiteral("未能找到持仓数据");
    case CloseAndBackhandReturnType_NotLoggedIn:
        return QStringLiteral("账户状态尚未登录");
    case CloseAndBackhandReturnType_NoPosition:
        return QStringLiteral("未能找到持仓");
    case CloseAndBackhandReturnType_Duplicate:
        return QStringLiteral("操作重复");
    case CloseAndBackhandReturnType_NoQuote:
        return QStringLiteral("未能获取行情快照");
    // Success has no text of its own and lands here too, so ask for a text only after a refusal.
    default:
        return QStringLiteral("无效状态");
    }
}

// Success means the closing orders were handed to the engine, not that they were accepted or
// filled; later failures show only in the log and in the record's state. For a long position of 2
// older and 3 newer lots under the close-today rule, it sends sell-close 2 and sell-close-today 3,
// and sell-open 5 follows once both have filled. The time, weekday and source arguments go only
// into the closing orders' references.
CloseAndBackhandReturnType LOCComplicatedTradeManager::closeAndBackhand(QString accountId, QString instrumentId,
                                                                        LOCTradeDirectionType direction, int hour,
                                                                        int minute, int second,
                                                                        signed char dayOfWeek, signed char source,
                                                                        bool)
{
    // Text that is not a number ends like an unknown account, without a lookup.
    bool numeric = false;
    const qint64 id = accountId.toLongLong(&numeric);
    const std::optional<TraderData> account =
        numeric && m_accounts ? m_accounts->findAccount(id) : std::optional<TraderData>();
    if (!account) {
        LOG(ERROR) << QStringLiteral("未能获取账户的数据，ID为[%1]").arg(accountId);
        return CloseAndBackhandReturnType_NoPositionData;
    }
    if (account->status != TraderStatus_Normal)
        return CloseAndBackhandReturnType_NotLoggedIn;

    const bool isCombination = StringUtil::isCombinationInstrumentID(instrumentId);
    const std::optional<HeldLots> lots = heldLots(*account, instrumentId, direction, isCombination);
    if (!lots)
        return CloseAndBackhandReturnType_NoPosition;
    {
        // An early way out before references are made and the quote is waited for; the check after
        // the fetch is the one that decides.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (hasActiveDuplicate(accountId, instrumentId, direction))
            return CloseAndBackhandReturnType_Duplicate;
    }

    std::unique_ptr<BackhandManageData> record =
        newBackhandRecord(accountId, account->account.accountName, instrumentId, direction, *lots);
    // A leg without lots keeps reference 0, which sendCloseOrders and checkBackhandState read as
    // not used.
    if (record->closeVolume > 0)
        record->closeLeg.customNo =
            CustomNoUtil::getCustomNo(CustomNoBackhandClose, hour, minute, second, dayOfWeek, source, false);
    if (record->closeTodayVolume > 0)
        record->closeTodayLeg.customNo =
            CustomNoUtil::getCustomNo(CustomNoBackhandClose, hour, minute, second, dayOfWeek, source, true);

    // Fetched without the lock: the wait runs the thread's events, which may
    // deliver notifications to this manager.
    const std::optional<InstrumentQuoteModel> quote = fetchQuote(instrumentId);
    // The record is not in the list yet, so giving up here leaves nothing that would block another
    // try.
    if (!quote)
        return CloseAndBackhandReturnType_NoQuote;
    record->quote = *quote;

    std::vector<PendingOrder> orders;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Another request for the same position may have started meanwhile.
        if (hasActiveDuplicate(accountId, instrumentId, direction))
            return CloseAndBackhandReturnType_Duplicate;
        // The raw pointer is taken before the move and stays good, because the list owns the
        // record through a unique_ptr. Adding the record and building its orders share one lock: a
        // record still in State_Created is not active, and another request would pass the
        // duplicate check until sendCloseOrders sets State_CloseSent.
        BackhandManageData *r = record.get();
        backhandList.push_back(std::move(record));
        orders = sendCloseOrders(*quote, r, isCombination);
    }
    for (const PendingOrder &order : orders)
        send(order);
    return CloseAndBackhandReturnType_Success;
}

std::optional<InstrumentQuoteModel> LOCComplicatedTradeManager::usableQuote(const Snapshot &reply,
                                                                            const QString &instrumentId)
{
    if (reply.result != 0 || reply.entries.isEmpty())
        return std::nullopt;
    // Only one instrument was asked for, so only the first entry counts. Both its key and the
    // quote's own id are checked, as sendCloseOrders looks the instrument up by the latter.
    const MarketSnapshotList::Entry &first = reply.entries.first();
    if (first.first != instrumentId || first.second.instrumentID.isEmpty())
        return std::nullopt;
    return first.second;
}

std::optional<InstrumentQuoteModel> LOCComplicatedTradeManager::fetchQuote(const QString &instrumentId)
{
    // A dot in the id selects the outer market. The backup source is asked whenever the first
    // reply is unusable, including one that reports success but holds no matching entry.
    const bool outer = instrumentId.contains('.');
    const Snapshot first = m_fetch(instrumentId, outer, false);
    if (first.result != 0)
        LOG(ERROR) << QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:%1").arg(first.result);
    if (auto quote = usableQuote(first, instrumentId))
        return quote;
    if (auto quote = usableQuote(m_fetch(instrumentId, outer, true), instrumentId))
        return quote;
    LOG(ERROR) << "获取行情backup快照操作失败";
    return std::nullopt;
}

bool LOCComplicatedTradeManager::hasActiveDuplicate(const QString &accountId, const QString &instrumentId,
                                                    int direction) const
{
    // The caller holds m_mutex. Finished and failed records stay in the list but do not count, and
    // the direction is part of the key, so the long and the short position of one instrument can
    // be reversed at the same time.
    return std::any_of(backhandList.begin(), backhandList.end(), [&](const auto &r) {
        return r->isActive() && r->accountId == accountId && r->instrumentId == instrumentId
               && r->direction == direction;
    });
}

// Only builds the orders; the caller holds m_mutex and sends them after releasing it.
std::vector<LOCComplicatedTradeManager::PendingOrder>
LOCComplicatedTradeManager::sendCloseOrders(const InstrumentQuoteModel &q, BackhandManageData *r,
                                            bool isCombination)
{
    const QMap<QString, InstrumentModel> instruments = MarketInstrumentManager::instance()->instruments();
    const auto instrument = instruments.constFind(q.instrumentID);
    bool productFound = false;
    ProductModel product;
    if (instrument != instruments.constEnd()) {
        if (isCombination) {
            product = MarketProductManager::instance()->getArbitaryProductModelOfCombination(r->instrumentId,
                                                                                              &productFound);
        } else {
            const QMap<QString, ProductModel> products = MarketProductManager::instance()->products();
            const auto found = products.constFind(instrument->productID);
            productFound = found != products.constEnd();
            if (productFound)
                product = *found;
        }
    }
    // Ten ticks through the last price, within the day's limits: a close that
    // fills at once without leaving the limit band.
    const bool closingSells = r->direction == LOCTradeDirectionType_Buy;
    // Without a known product there is no tick to count with, so the price goes straight to the
    // day's limit on the closing side.
    float price = closingSells ? q.lowerLimitPrice : q.upperLimitPrice;
    if (productFound) {
        // Closing a long position with last price 3500 and tick 1 gives 3490, or 3495 if that is
        // the lower limit. Closing a short one gives 3510, capped by the upper limit.
        price = closingSells ? std::max(q.lowerLimitPrice, q.lastPrice - 10 * product.tick)
                             : std::min(q.upperLimitPrice, q.lastPrice + 10 * product.tick);
    }

    r->state = BackhandManageData::State_CloseSent;
    std::vector<PendingOrder> orders;
    PendingOrder order;
    order.record = r;
    order.accountId = r->accountId;
    order.instrumentId = r->instrumentId;
    order.direction = closingDirection(r->direction);
    // Formed in single precision: the close leaves on the instrument's tick,
    // which the exchange holds a limit order to.
    order.price = double(price);
    // If no price on the tick can be formed, the unrounded one is kept.
    if (instrument != instruments.constEnd())
        order.price = TickPrice::onTick(order.price, *instrument).value_or(order.price);
    order.priceType = LOCTradeOrderPriceType_LimitPrice;
    // Both legs share one order object: the fields set above stay, those set here are overwritten,
    // and each push stores a copy.
    const auto addLeg = [&](BackhandLeg &leg, LegKind kind, LOCTradeOffsetType offset, int volume) {
        if (leg.customNo <= 0)
            return;
        leg.failed = leg.finished = false;
        order.leg = kind;
        order.offset = offset;
        order.volume = volume;
        order.customNo = leg.customNo;
        orders.push_back(order);
    };
    addLeg(r->closeLeg, LegClose, LOCTradeOffsetType_Close, r->closeVolume);
    addLeg(r->closeTodayLeg, LegCloseToday, LOCTradeOffsetType_CloseToday, r->closeTodayVolume);
    return orders;
}

// Derives the state from the legs' flags after a change; the caller holds m_mutex. It returns an
// order only when the reverse is due, and the caller must send it after releasing the lock, since
// the state already counts it as sent.
std::optional<LOCComplicatedTradeManager::PendingOrder>
LOCComplicatedTradeManager::checkBackhandState(BackhandManageData *r)
{
    bool underWay = false;
    bool allFinished = true;
    bool anyFailed = false;
    for (const BackhandLeg *leg : {&r->closeLeg, &r->closeTodayLeg}) {
        if (leg->customNo <= 0)
            continue;
        // A leg's order copy is empty until its first notification, so a filled instrument id
        // shows that the order has been heard of.
        underWay = underWay || !leg->order.instrumentId.isEmpty();
        allFinished = allFinished && leg->finished;
        anyFailed = anyFailed || leg->failed;
    }
    if (!allFinished) {
        r->state = underWay ? BackhandManageData::State_CloseUnderWay : BackhandManageData::State_CloseSent;
        return std::nullopt;
    }
    // Looked at only once every closing leg has ended. If close 2 fills and close-today 3 is
    // cancelled, the operation fails and no reverse is sent, as part of the old position is still
    // held.
    if (anyFailed) {
        r->state = BackhandManageData::State_Failed;
        return std::nullopt;
    }
    if (!r->reverseWanted) {
        r->state = BackhandManageData::State_Finished;
        return std::nullopt;
    }
    // The reverse follows the closes whether or not a notification of them
    // came while they were still working: a close filled at once must not
    // leave the position flat and the instrument blocked.
    if (r->state == BackhandManageData::State_CloseSent || r->state == BackhandManageData::State_CloseUnderWay) {
        // The reference is made from the present time, since the closes may have filled long after
        // the request.
        const QDateTime now = QDateTime::currentDateTime();
        r->reverseLeg.customNo = CustomNoUtil::getCustomNo(
            CustomNoBackhandOpen, now.time().hour(), now.time().minute(), now.time().second(),
            static_cast<signed char>(now.date().dayOfWeek()), 0, true);
        // Leaving the two close states here keeps a repeated notification of a filled close from
        // producing a second reverse order.
        r->state = BackhandManageData::State_ReverseSent;
        PendingOrder order;
        order.record = r;
        order.leg = LegReverse;
        order.accountId = r->accountId;
        order.instrumentId = r->instrumentId;
        order.direction = closingDirection(r->direction);
        order.offset = LOCTradeOffsetType_Open;
        // This is the last price of the quote fetched for the request, not a fresh one; the
        // order's type is any-price, not limit.
        order.price = TickPrice::decimalOf(r->quote.lastPrice);
        order.volume = r->reverseVolume;
        order.customNo = r->reverseLeg.customNo;
        order.priceType = LOCTradeOrderPriceType_AnyPrice;
        return order;
    }
    // With neither flag set the reverse is still working and the state stays as it is.
    if (r->reverseLeg.failed)
        r->state = BackhandManageData::State_Failed;
    else if (r->reverseLeg.finished)
        r->state = BackhandManageData::State_Finished;
    return std::nullopt;
}

BackhandManageData *LOCComplicatedTradeManager::findBackhandData(int customNo) const
{
    // The caller holds m_mutex. Ended operations are skipped, so a late notification for one of
    // their orders finds nothing and changes nothing.
    for (const auto &r : backhandList) {
        if (r->isActive()
            && (r->reverseLeg.customNo == customNo || r->closeTodayLeg.customNo == customNo
                || r->closeLeg.customNo == customNo))
            return r.get();
    }
    return nullptr;
}

void LOCComplicatedTradeManager::orderChanged(TraderDataManagerTypes::TraderData *,
                                              const QList<LOCOrderModel> &orders,
                                              TraderDataManagerTypes::OrderChangeType changeType)
{
    // The whole list replayed on registration or after a login is history.
    if (orders.isEmpty()
        || (changeType != TraderDataManagerTypes::OrderChangeType_Add
            && changeType != TraderDataManagerTypes::OrderChangeType_Update))
        return;
    // Only the first order of the list is followed.
    takeNotification(orders.first(), false);
}

void LOCComplicatedTradeManager::orderError(TraderDataManagerTypes::TraderData *, TradeOrderErrorSourceType source,
                                            int, QString, const LOCOrderModel &order)
{
    if (source != TradeOrderErrorSourceType_RtnOrder && source != TradeOrderErrorSourceType_RspOrderInsert
        && source != TradeOrderErrorSourceType_ErrRtnOrderInsert
        && source != TradeOrderErrorSourceType_ErrRtnOrderAction)
        return;
    // Flagged as an error, so the leg changes only if the order copy itself says cancelled or
    // rejected; with another status the copy is stored and the flags stay.
    takeNotification(order, true);
}

void LOCComplicatedTradeManager::orderAction(TraderDataManagerTypes::TraderData *, const LOCOrderModel &order)
{
    takeNotification(order, false);
}

void LOCComplicatedTradeManager::takeNotification(const LOCOrderModel &order, bool fromError)
{
    // The kind of order is read from the reference itself, so orders that do not belong to a
    // close-and-reverse are dropped before the lock is taken.
    const int type = CustomNoUtil::orderTypeOf(order.orderRef);
    if (type != CustomNoBackhandClose && type != CustomNoBackhandOpen)
        return;
    std::optional<PendingOrder> reverse;
    QString accountId;
    LegKind kind = LegClose;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        BackhandManageData *r = findBackhandData(order.orderRef);
        if (!r) {
            LOG(INFO) << QStringLiteral("未能获取到customno为%1的对应反手管理数据").arg(order.orderRef);
            return;
        }
        BackhandLeg *leg = nullptr;
        if (type == CustomNoBackhandClose) {
            if (r->closeTodayLeg.customNo == order.orderRef) {
                leg = &r->closeTodayLeg;
                kind = LegCloseToday;
            } else if (r->closeLeg.customNo == order.orderRef) {
                leg = &r->closeLeg;
            }
        } else if (r->reverseLeg.customNo == order.orderRef) {
            leg = &r->reverseLeg;
            kind = LegReverse;
            // Set before the status is read: checkBackhandState below turns it into finished or
            // failed if this notification already ends the reverse order.
            r->state = BackhandManageData::State_ReverseUnderWay;
        }
        if (!leg)
            return;
        // Storing the copy also marks the leg as heard of, which moves the operation from close
        // sent to close under way.
        leg->order = order;
        takeStatus(*leg, order.status, fromError);
        reverse = checkBackhandState(r);
        // Copied under the lock for the message written after its release.
        accountId = r->accountId;
    }
    if (order.endInferred)
        tellEndInferred(accountId, kind, order);
    if (reverse)
        send(*reverse);
}

// Failed all the same: sent again, or reversed after it, the order could be
// doubled while it still works.
void LOCComplicatedTradeManager::tellEndInferred(const QString &accountId, LegKind leg, const LOCOrderModel &order)
{
    // The two closing texts add that no reverse will follow; for the reverse leg that step has
    // already been taken.
    const QString text = leg == LegClose ? QStringLiteral("用户%1下反手单-平仓委托%2已不在柜台的报单列表中，未见柜台撤单，"
                                                          "可能仍在市场中，不再反手，请核对账户的委托和持仓")
        : leg == LegCloseToday ? QStringLiteral("用户%1下反手单-平今仓委托%2已不在柜台的报单列表中，未见柜台撤单，"
                                                "可能仍在市场中，不再反手，请核对账户的委托和持仓")
                               : QStringLiteral("用户%1下反手单-反手委托%2已不在柜台的报单列表中，未见柜台撤单，"
                                                "可能仍在市场中，请核对账户的委托和持仓");
    const QString line = text.arg(accountId).arg(order.orderRef);
    LOG(WARNING) << line;
    LogManager::instance()->addLog(LogLevelError, line);
}

void LOCComplicatedTradeManager::send(const PendingOrder &order)
{
    // Call without m_mutex, since the callback may take it. The callback can come after this
    // manager is gone, so it holds a weak pointer to m_alive and does nothing once that has
    // expired. It also keeps the raw record pointer, so a record must stay in the list while a
    // command for it is pending. Result 0 needs no action here: progress then comes through the
    // order notifications.
    std::weak_ptr<int> alive = m_alive;
    BackhandManageData *r = order.record;
    const LegKind leg = order.leg;
    engine()->reqOrderInsert(order.accountId, order.instrumentId, order.direction, order.offset, order.price,
                             order.volume, order.customNo, order.priceType, LOCTradeHedgeType_Speculation,
                             [this, alive, r, leg](LOCTradeCommandBase *command) {
                                 if (!command || command->result == 0 || !alive.lock())
                                     return;
                                 commandFailed(r, leg, command->result);
                             });
}

void LOCComplicatedTradeManager::commandFailed(BackhandManageData *r, LegKind leg, int result)
{
    std::optional<PendingOrder> reverse;
    QString accountId;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        accountId = r->accountId;
        BackhandLeg &failed = leg == LegClose ? r->closeLeg : leg == LegCloseToday ? r->closeTodayLeg : r->reverseLeg;
        // Ends the leg without an order notification. If close 2 is refused while close-today 3
        // still works, the operation stays active until the second order ends, and only then
        // becomes failed.
        failed.failed = true;
        failed.finished = true;
        reverse = checkBackhandState(r);
    }
    const QString text = leg == LegClose        ? QStringLiteral("用户%1下反手单-平仓时返回了错误，%2")
                         : leg == LegCloseToday ? QStringLiteral("用户%1下反手单-平今仓时返回了错误，%2")
                                                : QStringLiteral("用户%1下反手单-反手时返回了错误，%2");
    LogManager::instance()->addLog(LogLevelError, text.arg(accountId, tradeCommandResultText(result)));
    if (reverse)
        send(*reverse);
}

std::vector<BackhandManageData> LOCComplicatedTradeManager::backhandSnapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<BackhandManageData> copy;
    copy.reserve(backhandList.size());
    // Copies whole records, ended ones included, so the caller can read them without the lock;
    // later changes do not reach the copies.
    for (const auto &r : backhandList)
        copy.push_back(*r);
    return copy;
}
