#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOrderStatusType.h"

#include <QList>
#include <QSet>
#include <QString>

#include <mutex>
#include <vector>

class LOCOrderModel;

// The facts of one account's books that every book and engine of the client
// takes from one place:
// - which fills are new (fillIdentity). A broker numbers its fills per
//   exchange and side, afresh every trading day of its own. A domestic broker
//   dates each fill by that trading day: its day, the broker's exchange id
//   (the client's exchange code folds GFEX and the overseas exchanges into
//   DCE's, where equal trade ids are other fills), the trade id and the side
//   tell one fill from another. The overseas broker dates a fill by its
//   exchange's calendar, which need not move when the broker's day does:
//   after the broker's day changes it numbers fills from 1 again under an
//   exchange date it used the day before. What a fill listed again repeats
//   and a new one cannot is the rest of its record: the exchange's id of its
//   order and the time it was made (within one exchange date a clock time
//   names one moment, as no session lasts a day). So for that broker a fill
//   is the same fill when its exchange date, exchange, trade id, side, order
//   id and time all agree. A fill without a trade id cannot be told apart
//   and is new whenever it comes.
// - whether an order report is newer than what is held of the order
//   (isNewerReport), for the books and the engines alike.
// - the account's trading day as its broker gives it: with each login (the
//   day its lists are of), and with a return or the funds or position answer
//   of a later day when the front stays connected through the change (a
//   night session belongs to the next trading day).
// - the orders of the day as the client knew them when its last book of the
//   account was forgotten (a login cycle ended: a drop, a stop, a failed
//   login), for the next login of that day: a broker's list may lack an
//   order that still works, or one that traded.
//
// The trade engine keeps one per account for as long as it runs, across the
// account's logins (LOCTradeProcessManager::ledgerOf). Its unit books and
// tells each new fill once, the fills a login's list brings that no unit
// told before included, and each change of the day once; engines read the
// day here and keep no record of fills of their own.
//
// Threads: any. The state is guarded by the ledger's own mutex; the static
// rules are plain functions.
class AccountLedger
{
public:
    // What a login's list of fills is to the ledger.
    struct LoginFills
    {
        // The fills counted before, or every fill at the ledger's first
        // login: what happened before the client watched the account is not
        // news to anyone.
        QList<LOCTradeModel> known;
        // The fills made while no unit watched the account (the link was
        // down, or the account logged out): new, in the list's order.
        QList<LOCTradeModel> fresh;
        // The login is of a later trading day than the ledger held.
        bool dayChanged = false;
    };

    // How the account's broker dates its fills.
    enum class FillDates {
        // By the trading day its login gives, every fill alike (the domestic
        // brokers): a fill dated on a day the ledger moved on from belongs
        // to books that are gone.
        TradingDay,
        // By each exchange's own calendar (the overseas broker), so a fill
        // may carry a day before the one the latest login gave: no fill is
        // gone by its date, and the fills counted while the ledger held the
        // day before stay known through the change, as a login of the new
        // day may list them again.
        ExchangeDay,
    };

    // What tells the fill from every other of the account, for a broker
    // that dates its fills so (the class comment); a fill that names no day
    // is taken as one of dayOtherwise (0: none).
    static QString fillIdentity(const LOCTradeModel &fill, FillDates dates = FillDates::TradingDay,
                                int dayOtherwise = 0);

    // Whether an order report tells of the held order's present or a later
    // state, and so may change it. Reports come late and repeated, from a
    // broker still replaying its day after a login's lists: a final order
    // takes no further report; a final report ends a working order whatever
    // lots it counts (what the fills counted stands, tradedAfter); a working
    // report counting fewer lots, or not yet accepted after accepted, is
    // older; a working one of the same state is taken (it may bring a newer
    // status text). An end the client inferred (endInferred) is no word of
    // the broker's: the order is held as working at its lots, so that the
    // broker's own later report of it (working or ended) is taken; another
    // inference is not.
    static bool isNewerReport(const OrderProgress &held, const OrderProgress &returned);
    // The lots an order has traded once a newer report was taken: a final
    // report counting fewer than were counted takes none back.
    static int tradedAfter(int heldTraded, int reportedTraded);

    // A position as it stands on the next trading day: today's lots are
    // yesterday's (SHFE and INE close them with plain closes from then on),
    // at their average price, and the day's close profit and commission
    // start again from 0. The broker's own figures follow with its answer.
    static void rollPosition(LOCInvestorPositionModel &position);
    // yyyyMMdd as a number; 0 for anything else.
    static int dayNumber(const QString &tradingDay);

    AccountLedger();
    ~AccountLedger();
    AccountLedger(const AccountLedger &) = delete;
    AccountLedger &operator=(const AccountLedger &) = delete;

    // Set by the unit from its adapter before the account's first login;
    // TradingDay until then.
    void setFillDates(FillDates dates);
    // The trading day (yyyyMMdd) the ledger holds; 0 before the first login.
    int day() const;
    // A login's trading day and its list of fills, in the list's order.
    LoginFills takeLogin(const QString &tradingDay, const QList<LOCTradeModel> &listed);
    // A later trading day met while the account stays logged in: true the
    // first time only (the fills of the day before are forgotten then).
    bool rollTo(const QString &tradingDay);
    // A fill of the running session: true when it is new to the account,
    // which counts it from then on. A fill of a day the ledger has moved on
    // from is not, where fills carry the login's day: it belongs to books
    // that are gone.
    bool takeFill(const LOCTradeModel &fill);

    // The orders of that trading day (yyyyMMdd) a book held as it was
    // forgotten: each replaces what was kept of its key; those of an earlier
    // day than the kept ones change nothing, those of a later day replace
    // them all.
    void keepOrders(int day, const QList<LOCOrderModel> &orders);
    // What is kept of that day's orders, in the order they were kept; none
    // for another day.
    QList<LOCOrderModel> keptOrders(int day) const;

private:
    // The caller holds mutex.
    bool takeLocked(const LOCTradeModel &fill);
    void startDay(int day);

    mutable std::mutex mutex;
    FillDates fillDates = FillDates::TradingDay;
    int currentDay = 0;
    // The last day the ledger moved on from: with TradingDay, its fills and
    // those of every day before are forgotten.
    int forgottenThrough = 0;
    bool watched = false;
    // The identities of the fills counted while the ledger held its day, and
    // with ExchangeDay those counted while it held the day before.
    QSet<QString> fills;
    QSet<QString> fillsOfTheDayBefore;
    // The orders kept (keepOrders) and their day.
    int keptDay = 0;
    std::vector<LOCOrderModel> kept;
};
