#pragma once

#include "localctp/localunit/LOCLoginListCounts.h"
#include "localctp/localunit/LOCReturnsPositions.h"
#include "model/AccountLedger.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCPositionModelChangeType.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

// The book a broker adapter keeps of one account: its funds, positions,
// orders and fills, which of the lists count each fill, and the trading day
// they are of, with the rules by which the answers and returns move them.
// The adapter hands it models made of its vendor's records; the counting
// itself is LOCFillArithmetic's, what the login's lists count
// LOCLoginListCounts', and the positions are kept by LOCReturnsPositions.
//
// Any thread: every member takes the book's own lock. A caller that holds
// the adapter's lock of the returns takes this one inside it, and the
// trading unit's callback never runs while it is held.
class LOCReturnsBook
{
public:
    // The login's lists, as bits. The lists answered before a return of the
    // login came do not hold it (the broker answered them before its
    // event): once the lists are in it is applied to those, and only those.
    // A return of the ready state is applied to all.
    enum LoginLists { NoLists = 0, PositionsList = 1, OrdersList = 2, TradesList = 4, AllLists = 7 };

    enum OrderOutcome { OrderUnchanged, OrderChanged, OrderCancelled, OrderRejected, OrderAdded };

    // The vendor's ways with its book.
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

    // An order return: what a kept order takes of it (under the order's
    // key: its volumes, return status, status text, insert time and
    // exchange order id) and how it ended, if it did.
    struct OrderReturn
    {
        LOCOrderModel order;
        // The broker's order status, as it came.
        char orderStatus = 0;
        // Cancelled, and then refused on its way in rather than cancelled.
        bool cancelled = false;
        bool rejected = false;
        QString cancelTime;
    };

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
        LOCInvestorPositionModel position;
        LOCPositionModelChangeType change = LOCPositionModelChangeType_Update;
        bool positionMoved = false;
    };

    // An order of the login's order list with its exchange order id
    // (LOCListedFills::exchangeOrderId), its key and the volume it traded.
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

    // The kept lists, copied to share nothing with the book.
    struct Lists
    {
        LOCTradingAccountModel funds;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        QList<LOCTradeModel> trades;
    };

    explicit LOCReturnsBook(const Options &options);

    // The trading day (yyyyMMdd) the kept lists are of: the login's, then a
    // later one a return or an answer came with; 0 before a login.
    int day() const { return bookDay.load(); }
    void setDay(int day) { bookDay = day; }

    // Updates the kept order of the key, or adds it; order is the order as
    // kept. A return carries what a kept order takes of it; the rest of an
    // order it makes known is read off the record by makeKnown, only then
    // (under the book's lock): most returns are of an order kept already.
    OrderOutcome bookOrderReturn(const OrderReturn &returned, const std::function<void(LOCOrderModel &)> &makeKnown,
                                 LOCOrderModel &order);
    bool bookFill(const FillReturn &fill, const QString &key, int lists, BookedFill &booked);
    // An order an insert answer refused: false when its key is known.
    bool bookRefusedInsert(LOCOrderModel &order);
    // The kept order of that key; false when there is none.
    bool orderOfKey(const QString &key, LOCOrderModel &order) const;

    // The account's own funds of an answer; login: of the login's answer.
    void takeFunds(const LOCTradingAccountModel &funds, bool login);
    // Forgets the funds but the account they are of.
    void clearFunds();
    bool fundsKnown() const;
    // The order, trade and position lists as answered; login: while logging
    // in, day the latest trading day its records carry. The order list
    // comes in the order it is shown in, the fills in the order they were
    // made.
    QList<LOCOrderModel> takeOrderList(const QList<LOCOrderModel> &listed, const QList<ListedOrder> &counts,
                                       bool login, int day);
    QList<LOCTradeModel> takeTradeList(const QList<LOCTradeModel> &fills, bool login, int day);
    void takeLoginPositions(const QList<LOCInvestorPositionModel> &listed, const QList<ListedPosition> &counts,
                            int day);
    // A position answer of the ready state.
    void mergePositions(const QList<LOCInvestorPositionModel> &answered);

    // The kept lists as a login of that later trading day lists them: no
    // order or fill of the day before, and its lots yesterday's.
    void roll(int day);
    // The day the login's lists are of, its lists made those of that day;
    // announced: the login met a new day.
    int settleLoginDay(bool &announced);
    Lists lists() const;
    // Forgets everything: a login attempt ended.
    void clear();

private:
    int indexOfOrder(const QString &key) const { return orderIndex.value(key, -1); }
    // A fill that names no trading day is one of the kept lists' day.
    QString fillKeyOf(const LOCTradeModel &fill) const;
    void writeOrderOfKey(int index, const LOCOrderModel &order);
    void priceListedOrders(const QList<LOCLoginListCounts::ListedPrice> &prices);
    void appendOrder(const LOCOrderModel &order);
    void rebuildOrderIndex();
    void rollPositions();
    // Empties the day's orders, resp. orders and fills, and what counts
    // them.
    void clearOrderList();
    void clearDayLists();

    const Options options;
    mutable std::mutex mutex;
    LOCTradingAccountModel tradingAccount;
    LOCReturnsPositions positions;
    QList<LOCOrderModel> orders;
    QList<LOCTradeModel> trades;
    // Order key -> index of its first entry in orders.
    QHash<QString, int> orderIndex;
    // Orders known only from an insert answer's refusal: no return of the
    // broker has told their state yet, so the first one is taken whatever
    // it says.
    QSet<QString> refusedByAnswer;
    // Listed orders that traded at an average the login's fills cannot
    // tell (some of their fills are missing from the trade list): their
    // average stays unknown, and a later fill does not average with it.
    QSet<QString> unpricedOrders;
    // Which of the kept lists count each fill (LoginLists bits), by the
    // fill's identity (AccountLedger::fillIdentity): the trade list the
    // fills it holds; the orders, resp. positions, those of the login's
    // trade list that the order (position) list counted already
    // (LOCListedFills), and every fill applied to them since.
    QHash<QString, int> fillBooks;
    std::atomic<int> bookDay{0};
    // The trading day each of the login's answers carried (0: none, an
    // empty list).
    struct LoginDays
    {
        int funds = 0;
        int positions = 0;
        int orders = 0;
        int trades = 0;
    };
    LoginDays loginDays;
    // What the login's order list and position list say they count.
    LOCLoginListCounts listCounts;
};
