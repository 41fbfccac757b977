#pragma once

#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"
#include "model/OrderModelChangeType.h"
#include "model/PositionModelChangeType.h"
#include "model/TraderStatus.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <mutex>
#include <set>
#include <utility>

class LOCNewDayBook;
class LOCTradeProcessManager;
class LOCUnitLoginTexts;

// What a trading unit tells the manager of its account, each named by the
// account's trade id: a signal raised only while the manager's signals are
// enabled, a notify the manager forwards (and judges) itself. The parts
// raise them here and hold neither the manager nor the trade id.
//
// Threads: whichever thread the event is on (the login thread, the unit's
// thread, the GUI thread); the manager outlives its units.
class LOCUnitAnnouncer
{
public:
    LOCUnitAnnouncer(LOCTradeProcessManager *manager, const LOCUnitLoginTexts &texts);

    // Whether the manager's signals may be raised now.
    bool signalsAllowed() const;

    void statusChanged(TraderStatus status) const;
    void traderLog(const QString &text) const;
    void loginErrorId(int errorId) const;
    void loginFailed(int errorId) const;
    void loginRefused(const QString &refusal) const;
    void logined(int sessionId, int frontId, int maxOrderRef) const;
    void positionsInit(const QList<LOCInvestorPositionModel> &positions) const;
    void exchangeRatesInit(const QList<LOCInstrumentExchangeRate> &rates) const;
    void ordersInit(const QList<LOCOrderModel> &orders) const;
    void tradesInit(const QList<LOCTradeModel> &trades) const;
    void investorsInit(const QList<LOCInvestor> &investors) const;
    void statementInit(const QString &content) const;
    void confirmationState(const LOCSettlementInfoConfirm &confirm, bool required) const;
    void statementAnswered(const LOCSettlementInfo &info) const;
    void newDayStatementToConfirm(const QString &tradingDay) const;

    void fundsChanged(const LOCTradingAccountModel &funds, bool init) const;
    void positionsChanged(const QList<LOCInvestorPositionModel> &positions, PositionModelChangeType type) const;
    void orderUpdated(const LOCOrderModel &order, OrderModelChangeType type) const;
    void orderCancelled(const LOCOrderModel &order) const;
    // A refused order as the exchange's report tells it (a signal), and as
    // the broker's answer does (the manager judges it).
    void orderRefusedByExchange(int errorId, const QString &errorMsg, const LOCOrderModel &order) const;
    void orderError(LOCRtnErrOrderType errType, int errorId, const QString &errorMsg,
                    const LOCOrderModel &order) const;
    void fill(const LOCTradeModel &trade) const;
    void tradingDayChanged(const QString &tradingDay, const LOCNewDayBook &rolled) const;
    void figuresNotCurrent(bool funds, const QDateTime &since) const;

private:
    LOCTradeProcessManager *const manager;
    const LOCUnitLoginTexts &texts;
    // The positions (instrument and direction) the trader data was told
    // of, by the login's list and the adds and deletions since. The book
    // takes a query's answer on the adapter's thread, before this unit's
    // thread announces its new positions: a refresh in between names only
    // the positions told, and a new one waits for its add; a refresh that
    // lacks one told is not sent. Announced under the lock, so the trader
    // data gets them in the order they were told.
    mutable std::mutex toldMutex;
    mutable std::set<std::pair<QString, int>> told;

    // Whether positions hold every position told; under toldMutex.
    bool holdsEveryTold(const QList<LOCInvestorPositionModel> &positions) const;
};
