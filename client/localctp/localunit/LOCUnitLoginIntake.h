#pragma once

#include "localctp/localunit/LOCUnitOutside.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCLoginAccountInfo.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"

#include <QList>

class LOCAccountBook;
class LOCTradingDayKeeper;
class LOCUnitAnnouncer;
class LOCUnitFollowUps;
class LOCUnitLedger;
class LOCUnitLifecycle;
class LOCUnitLoginTexts;
class LOCUnitSession;
class LOCUnitStatementKeeper;
class LOCValuationNews;

// What a login brings a trading unit: its session, its lists (the book's as
// the adapter handed the login over), the statement and whether it awaits
// the confirmation, and what the account's ledger (AccountLedger) makes of
// it: the fills of the login's list that no unit told before, and whether
// its trading day is a later one; told once the unit runs. The lists told
// are those of the hand-over, not the book's as the unit starts: what the
// book took since comes as the returns' own announcements, each once.
//
// Threads: take runs on the login thread while the unit's thread waits for
// the login; the rest on the unit's thread once it runs.
class LOCUnitLoginIntake
{
public:
    // Where the login goes: the cycle it moves on (lifecycle), the session
    // and the statement it brings, the book and the valuation it fills, who
    // tells of it (announcer, followUps) and the day keeper a login of a
    // later day goes through as every door of a day does.
    struct Parts
    {
        LOCUnitLifecycle &lifecycle;
        const LOCUnitLoginTexts &texts;
        LOCUnitSession &session;
        LOCUnitStatementKeeper &statement;
        const LOCAccountBook &book;
        const LOCUnitLedger &ledger;
        LOCValuationNews &valuation;
        const LOCUnitAnnouncer &announcer;
        // The user's log view.
        const LOCUnitOutside::UserLog &userLog;
        LOCUnitFollowUps &followUps;
        LOCTradingDayKeeper &dayKeeper;
    };

    explicit LOCUnitLoginIntake(const Parts &parts);

    // The login's answer: on success the unit runs afterwards.
    void take(int sessionId, int frontId, int maxOrderRef, LOCLoginAccountInfo info, int errorId);
    // Tells what the login brought as the unit's thread starts to run: a
    // later trading day, the lists, the orders the lists told otherwise than
    // the client knew them, the statement and its state, then the fills no
    // unit told before.
    void tellLogin();

private:
    void takeLoginIntoLedger(const LOCLoginAccountInfo &info);
    // A login of a later trading day: the day changed, told through the
    // day keeper as every door tells it.
    void tellLoginDay();
    // The login's fills told with its lists, once: those counted before.
    QList<LOCTradeModel> takeKnownLoginFills();
    void tellFreshLoginFills();

    // The login's answer was a success: the unit runs.
    void takeSuccess(int sessionId, int frontId, int maxOrderRef, LOCLoginAccountInfo &info);

    const Parts parts;
    // What the login brought the account's ledger: its fills no unit told
    // before, to be told once the login's lists are, and whether its day is
    // a later one.
    QList<LOCTradeModel> knownLoginFills;
    QList<LOCTradeModel> freshLoginFills;
    bool loginDayChanged = false;
    // The login's positions and orders, told once; of the orders, those the
    // lists told otherwise than the client knew them.
    QList<LOCInvestorPositionModel> loginPositions;
    QList<LOCOrderModel> loginOrders;
    QList<LOCOrderModel> loginOrdersEnded;
    QList<LOCOrderModel> loginOrdersResumed;
};
