#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"
#include "model/TradeOrderErrorSourceType.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QString>

// What the trader-data manager tells the views and engines about one account.
// Called on the GUI thread, one listener after the other in registration
// order, never under the manager's lock (a listener may call the manager).
// The record pointer is the manager's own and is valid until deleteAccount
// removes that account; it may be read on the GUI thread only (another thread
// asks the manager for a copy). Every operation defaults to doing nothing.
class ITraderDataSingleAccountListener
{
public:
    using TraderData = TraderDataManagerTypes::TraderData;

    virtual ~ITraderDataSingleAccountListener() = default;

    virtual void traderStatusChanged(TraderData *, TraderStatus) {}
    // updated is false for the first funds record after a login.
    virtual void tradingAccountChanged(TraderData *, const LOCTradingAccountModel &, bool /*updated*/) {}
    virtual void positionChanged(TraderData *, const QList<LOCInvestorPositionModel> &,
                                 TraderDataManagerTypes::PositionChangeType) {}
    virtual void settlementInfoChanged(TraderData *, const QString &) {}
    // unconfirmed is true while the statement awaits confirmation.
    virtual void settlementInfoConfirmChanged(TraderData *, const LOCSettlementInfoConfirm &, bool /*unconfirmed*/) {}
    virtual void settlementInfoQueried(TraderData *, const LOCSettlementInfo &) {}
    virtual void orderChanged(TraderData *, const QList<LOCOrderModel> &, TraderDataManagerTypes::OrderChangeType) {}
    virtual void orderError(TraderData *, TradeOrderErrorSourceType, int /*errorId*/, QString /*errorMsg*/,
                            const LOCOrderModel &) {}
    virtual void orderAction(TraderData *, const LOCOrderModel &) {}
    virtual void orderActionError(TraderData *, TradeOrderErrorSourceType, int /*errorId*/, QString /*errorMsg*/,
                                  const LOCOrderModel &) {}
    // A fill the account had not told before: a live one, or one a login's
    // list brings that was made while no unit watched (Add, once each); or
    // the whole list of a login without those (Init).
    virtual void tradeChanged(TraderData *, const QList<LOCTradeModel> &, TraderDataManagerTypes::TradeChangeType) {}
    // The account's trading day (yyyyMMdd) moved on, once per day: the
    // record no longer holds the orders and fills of the day before, and its
    // lots are all yesterday's.
    virtual void tradingDayChanged(TraderData *, const QString & /*tradingDay*/) {}
    // The new trading day's (yyyyMMdd) statement awaits the trader's
    // confirmation, its text in the record: the trader is asked as at a
    // login. Once per account and day.
    virtual void newDayStatementToConfirm(TraderData *, const QString & /*tradingDay*/) {}
    virtual void accountSelectedChanged(TraderData *, bool /*selected*/) {}
    virtual void currentAccountChanged(TraderData *, bool /*current*/) {}
};
