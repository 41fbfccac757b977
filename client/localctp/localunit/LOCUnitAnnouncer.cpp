/*
 * Turns what happens in a trading unit into calls on the manager, stamping each with the trade id
 * read from the login texts at that moment. Direct signals pass the signalsAllowed check first and
 * are dropped, not kept for later, while it says no; the notify calls go to the manager unchecked.
 * Positions alone need memory: positionsInit sets the record of what was told, positionsChanged
 * keeps it up to date and measures refreshes against it. Both hold one mutex from that bookkeeping
 * to the end of the emit, so record and signals stay in the same order across threads.
 */
#include "localctp/localunit/LOCUnitAnnouncer.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"

#include <algorithm>

// Keeps the texts by reference and the manager by plain pointer, so both must outlive this object,
// and the manager must not be null.
LOCUnitAnnouncer::LOCUnitAnnouncer(LOCTradeProcessManager *manager, const LOCUnitLoginTexts &texts)
    : manager(manager)
    , texts(texts)
{
}

bool LOCUnitAnnouncer::signalsAllowed() const
{
    // A snapshot: signals switched off right after this load do not hold back the one the caller
    // is about to raise.
    return manager->signalsEnabled.load();
}

void LOCUnitAnnouncer::statusChanged(TraderStatus status) const
{
    manager->notifyTraderStatusChanged(texts.tradeID(), status);
}

void LOCUnitAnnouncer::traderLog(const QString &text) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderLog(texts.tradeID(), text);
}

void LOCUnitAnnouncer::newDayStatementToConfirm(const QString &tradingDay) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderNewDayStatementToConfirm(texts.tradeID(), tradingDay);
}

void LOCUnitAnnouncer::loginErrorId(int errorId) const
{
    if (signalsAllowed())
        emit manager->signalLOCLoginErrorId(texts.tradeID(), errorId);
}

void LOCUnitAnnouncer::loginFailed(int errorId) const
{
    // Takes the notify route, so unlike loginErrorId it reaches the manager even while signals are
    // disabled.
    manager->notifyLoginErrorId(texts.tradeID(), errorId);
}

void LOCUnitAnnouncer::loginRefused(const QString &refusal) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderLoginRefused(texts.tradeID(), refusal);
}

void LOCUnitAnnouncer::logined(int sessionId, int frontId, int maxOrderRef) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderLogined(texts.tradeID(), sessionId, frontId, maxOrderRef);
}

void LOCUnitAnnouncer::positionsInit(const QList<LOCInvestorPositionModel> &positions) const
{
    // Left before the record is touched, so told goes on describing only what was really raised.
    if (!signalsAllowed())
        return;
    std::lock_guard<std::mutex> lock(toldMutex);
    // The login's list replaces the record instead of adding to it; otherwise a position told
    // earlier but absent now would block the refreshes that follow.
    told.clear();
    // Long and short in one instrument are two entries, while rows with the same instrument and
    // direction fall together into one.
    for (const LOCInvestorPositionModel &position : positions)
        told.insert({position.instrumentId, int(position.direction)});
    // Raised with the lock still held: a slot run directly by this emit must not call back into
    // positionsInit or positionsChanged on the same thread, since the mutex is not recursive.
    emit manager->signalLOCTraderPositionInit(texts.tradeID(), positions);
}

void LOCUnitAnnouncer::exchangeRatesInit(const QList<LOCInstrumentExchangeRate> &rates) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderExchangeRateInit(texts.tradeID(), rates);
}

void LOCUnitAnnouncer::ordersInit(const QList<LOCOrderModel> &orders) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderOrderInit(texts.tradeID(), orders);
}

void LOCUnitAnnouncer::tradesInit(const QList<LOCTradeModel> &trades) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderTradeInit(texts.tradeID(), trades);
}

void LOCUnitAnnouncer::investorsInit(const QList<LOCInvestor> &investors) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderInvestorsInit(texts.tradeID(), investors);
}

void LOCUnitAnnouncer::statementInit(const QString &content) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderSettlementInit(texts.tradeID(), content);
}

void LOCUnitAnnouncer::confirmationState(const LOCSettlementInfoConfirm &confirm, bool required) const
{
    manager->notifySettlementInfoConfirmInit(texts.tradeID(), confirm, required);
}

void LOCUnitAnnouncer::statementAnswered(const LOCSettlementInfo &info) const
{
    if (signalsAllowed())
        emit manager->signalLOCSettlementInfoQuery(texts.tradeID(), info);
}

void LOCUnitAnnouncer::fundsChanged(const LOCTradingAccountModel &funds, bool init) const
{
    manager->notifyTraderAccountChanged(texts.tradeID(), funds, init);
}

void LOCUnitAnnouncer::positionsChanged(const QList<LOCInvestorPositionModel> &positions,
                                        PositionModelChangeType type) const
{
    // An add or a deletion that comes while signals are off is neither told nor recorded.
    if (!signalsAllowed())
        return;
    std::lock_guard<std::mutex> lock(toldMutex);
    // A refresh that lacks a told position is dropped whole, not trimmed; adds and deletions skip
    // this test.
    if (type == POSITION_MODEL_CHANGE_TYPE_REFRESH && !holdsEveryTold(positions))
        return;
    QList<LOCInvestorPositionModel> said;
    for (const LOCInvestorPositionModel &position : positions) {
        const std::pair<QString, int> key{position.instrumentId, int(position.direction)};
        // With A/0 told, a refresh of A/0 and C/0 passes the test above but is raised with A/0
        // alone; C/0 joins the refreshes after its add has put it in the record.
        if (type == POSITION_MODEL_CHANGE_TYPE_ADD)
            told.insert(key);
        else if (type == POSITION_MODEL_CHANGE_TYPE_DELETE)
            told.erase(key);
        else if (type == POSITION_MODEL_CHANGE_TYPE_REFRESH && told.count(key) == 0)
            continue;
        said.append(position);
    }
    // If nothing has been told, a refresh passes the test and loses its rows in the loop; the
    // signal still goes out, with an empty list.
    emit manager->signalLOCTraderPositionChanged(texts.tradeID(), said, type);
}

bool LOCUnitAnnouncer::holdsEveryTold(const QList<LOCInvestorPositionModel> &positions) const
{
    // A refresh is of the positions told, and of all of them. A copy of the
    // book taken before a new position was told, or after a closed one left
    // the book but before it was told gone, lacks one of them: an add or a
    // removal is on its way, and the next refresh carries the figures.
    std::set<std::pair<QString, int>> held;
    for (const LOCInvestorPositionModel &position : positions)
        held.insert({position.instrumentId, int(position.direction)});
    // std::includes needs both ranges sorted the same way, which two sets of one type give. With
    // A/0 and B/1 told, a list of A/0 and C/0 fails for want of B/1, while A/0, B/1 and C/0
    // passes. An empty record passes with whatever list is given.
    return std::includes(held.cbegin(), held.cend(), told.cbegin(), told.cend());
}

void LOCUnitAnnouncer::orderUpdated(const LOCOrderModel &order, OrderModelChangeType type) const
{
    manager->notifyTraderOrderUpdate(texts.tradeID(), order, type);
}

void LOCUnitAnnouncer::orderCancelled(const LOCOrderModel &order) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderOrderAction(texts.tradeID(), order);
}

void LOCUnitAnnouncer::orderRefusedByExchange(int errorId, const QString &errorMsg, const LOCOrderModel &order) const
{
    // The error type is fixed here, where orderError lets its caller name it.
    if (signalsAllowed())
        emit manager->signalLOCTraderOrderError(texts.tradeID(), LOCRtnErrOrderType_RtnOrder, errorId, errorMsg, order);
}

void LOCUnitAnnouncer::orderError(LOCRtnErrOrderType errType, int errorId, const QString &errorMsg,
                                  const LOCOrderModel &order) const
{
    manager->notifyTraderOrderError(texts.tradeID(), errType, errorId, errorMsg, order);
}

void LOCUnitAnnouncer::fill(const LOCTradeModel &trade) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderTrade(texts.tradeID(), trade);
}

void LOCUnitAnnouncer::tradingDayChanged(const QString &tradingDay, const LOCNewDayBook &rolled) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderTradingDayChanged(texts.tradeID(), tradingDay, rolled);
}

void LOCUnitAnnouncer::figuresNotCurrent(bool funds, const QDateTime &since) const
{
    if (signalsAllowed())
        emit manager->signalLOCTraderFiguresNotCurrent(texts.tradeID(), funds, since);
}
