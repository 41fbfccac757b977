#pragma once

#include "localctp/localunit/LOCUnitOutside.h"
#include "localctp/localunit/LOCDayChangeListener.h"
#include "localctp/localunit/LOCStaleFigures.h"
#include "model/LOCOrderModel.h"

#include <QList>
#include <QString>
#include <QStringList>

class LOCNewDayBook;
class LOCTradingDayKeeper;
class LOCUnitAnnouncer;
class LOCUnitLifecycle;
class LOCUnitLoginTexts;
class LOCUnitQueryLane;
class LOCUnitStatementKeeper;
class LOCValuationNews;

// What follows an event of a trading unit's account, each in one place: a
// new trading day (the one "day changed" event, the broker's figures of the
// day asked for, the statement judged again), a cancel the broker answered
// "order not found" (the order list asked for, the orders it no longer
// knows ended), money moved (the funds asked again), and funds or positions
// the adapter could not take (asked again at a growing pause, said once
// when it starts and once when it ends).
//
// Threads: the unit's thread, or whoever holds its turn.
class LOCUnitFollowUps : public LOCDayChangeListener
{
public:
    // What follows with: the queries it asks (queries), the
    // statement it judges again, the valuation it marks, who tells
    // (announcer, with the account's name for the log lines) and the
    // account's day (dayKeeper, which tells this the day's change).
    struct Parts
    {
        const LOCUnitLifecycle &lifecycle;
        const LOCUnitLoginTexts &texts;
        LOCUnitStatementKeeper &statement;
        LOCUnitQueryLane &queries;
        LOCValuationNews &valuation;
        const LOCUnitAnnouncer &announcer;
        // The user's log view.
        const LOCUnitOutside::UserLog &userLog;
        const LOCTradingDayKeeper &dayKeeper;
    };

    explicit LOCUnitFollowUps(const Parts &parts);

    // Everything that follows a new trading day of the account: the one
    // "day changed" event (with the book as the roll left it), told in any
    // state; while the unit runs, the broker's figures of the day asked
    // for and the statement judged again.
    void dayChanged(const QString &tradingDay, const QStringList &instruments,
                    const LOCNewDayBook &rolled) override;
    // A refused cancel the broker answered "order not found": its order
    // list is asked for, which ends the orders the broker no longer knows.
    void followCancelRefusal(int errorId, const QString &errorMsg);
    // Working orders the broker's order list lacked, which the book ended
    // (LOCAccountBook::mergeOrderList): each said in the log view and told
    // as cancelled.
    void ordersEnded(const QList<LOCOrderModel> &ended);
    // Working orders the client knew that a login's lists lacked, which the
    // book ended as it took them (LOCAccountBook::takeKnownOrders): each
    // said in the log view; the login's order list tells them.
    void ordersEndedAtLogin(const QList<LOCOrderModel> &ended);
    // Orders of such an end that the broker told of again (working, traded
    // or ended by the broker), announced as updated: each said in the log
    // view, as the book no longer holds them ended.
    void ordersResumed(const QList<LOCOrderModel> &resumed);
    // A funds or position answer the adapter could not take: asked again
    // at a growing pause, said once; and one taken again.
    void figuresNotTaken(LOCStaleFigures::Figure figure);
    void figuresTaken(LOCStaleFigures::Figure figure);
    // Money moved: the funds are to be asked again (once, however often,
    // until the query goes).
    void noteMoneyMoved();
    // The market-data side's day (yyyyMMdd) is later than the account's:
    // the funds answer tells whether the broker's day followed.
    void askBrokersDay(const QString &marketDay) override;
    // Asks for the position's figures (margin, the broker's split of the
    // lots) unless a query for it waits already.
    void queryPositionOf(const QString &instrumentId);

private:
    // The log view's line of each order a list lacked, ended by inference.
    void sayEnded(const QList<LOCOrderModel> &ended);

    const Parts parts;
    // Whether the funds and the positions are the broker's figures of the
    // account's day.
    LOCStaleFigures staleFigures;
};
