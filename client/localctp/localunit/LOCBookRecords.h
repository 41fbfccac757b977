#pragma once

#include "localctp/localunit/LOCBookOrders.h"
#include "model/AccountLedger.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCPositionModelChangeType.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>

// What crosses between an account's book (LOCAccountBook, which names them
// as its own) and those who write and read it: the broker's ways, the
// records a broker adapter hands it and what the book tells back of them.
// Plain values.
struct LOCBookRecords
{
    // The login's lists, as bits. The lists answered before a return of the
    // login came do not hold it (the broker answered them before its
    // event): once the lists are in it is applied to those, and only those.
    // A return of the ready state is applied to all.
    enum LoginLists { NoLists = 0, PositionsList = 1, OrdersList = 2, TradesList = 4, AllLists = 7 };

    enum OrderOutcome {
        OrderUnchanged = LOCBookOrders::ReturnUnchanged,
        OrderChanged = LOCBookOrders::ReturnChanged,
        OrderCancelled = LOCBookOrders::ReturnCancelled,
        OrderRejected = LOCBookOrders::ReturnRejected,
        OrderAdded = LOCBookOrders::ReturnAdded,
        OrderResumed = LOCBookOrders::ReturnResumed,
    };

    // The broker's ways with its book.
    struct Options
    {
        // How its fills are dated (AccountLedger::fillIdentity).
        AccountLedger::FillDates fillDates = AccountLedger::FillDates::TradingDay;
        // The book moves to a later trading day while logged in; otherwise
        // with a login only.
        bool rollsTradingDay = true;
        // A new fill goes first in the trade list, not last.
        bool fillsPrepended = false;
        // A fill the trade list takes is logged.
        bool logsFillValid = false;
    };

    using OrderReturn = LOCBookOrders::Returned;

    // A fill return: the fill, its order not named yet, and its
    // instrument's code as the record names it.
    struct FillReturn
    {
        LOCTradeModel trade;
        QString instrumentCode;
    };

    // What one fill changed, for its reports.
    struct BookedFill
    {
        LOCTradeModel trade;
        bool tradeBooked = false;
        LOCOrderModel order;
        bool orderMoved = false;
        // The fill replaced an end of the order the client had inferred.
        bool orderResumed = false;
        LOCInvestorPositionModel position;
        LOCPositionModelChangeType change = LOCPositionModelChangeType_Update;
        bool positionMoved = false;
    };

    // An order of the login's order list with its exchange order id
    // (LOCFillsCountedByLists::exchangeOrderId), its key and the volume it traded.
    struct ListedOrder
    {
        QString exchangeOrderId;
        QString key;
        int traded = 0;
    };

    // A record of the login's position list: its instrument and side (a
    // net record's is long) and the volume opened and closed that day.
    struct ListedPosition
    {
        QString instrumentId;
        LOCTradeDirectionType side = LOCTradeDirectionType_Buy;
        int opened = 0;
        int closed = 0;
    };

    // The lists, copied to share nothing with the book.
    struct Lists
    {
        LOCTradingAccountModel funds;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        QList<LOCTradeModel> trades;
    };

    // What an order list of the ready state did, each order as booked:
    // orders it added, orders it moved on, working orders it lacks, which
    // work no more (its day ended them), and orders whose end the client had
    // inferred that it holds (resumed: the broker's word replaced the end).
    struct MergedOrders
    {
        QList<LOCOrderModel> added;
        QList<LOCOrderModel> updated;
        QList<LOCOrderModel> ended;
        QList<LOCOrderModel> resumed;
    };

    // The orders and the positions as the broker's books hold them, which a
    // new close is checked against: a close whose returns say it traded has
    // left its position there, whether or not its fills have come.
    struct Holdings
    {
        QList<LOCOrderModel> orders;
        QList<LOCInvestorPositionModel> positions;
    };

    // What a position answer of the ready state did: the entries it
    // refreshed and those it took in, as booked.
    struct MergedPositions
    {
        QList<LOCInvestorPositionModel> updated;
        QList<LOCInvestorPositionModel> added;
    };

};
