#pragma once

#include "model/LOCSettlementInfoConfirm.h"

#include <QString>

// What a trading unit knows of each adapter kind (LOCCTPObjectType): the
// server category naming it, how long its login may take, how far apart
// orders and queries reach it, which login fields it needs, and when its
// orders wait for the settlement confirmation.
//
// Threads: constant tables, any thread.
class LOCUnitKinds
{
public:
    // The adapter kind of a server category (compared exactly); 0 when the
    // category is not one the unit knows.
    static int kindOfServerCategory(const QString &serverCategory);
    static bool known(int kind);
    // Per kind (0 when the kind is unknown): how long the login may take and
    // how far apart orders and queries reach the adapter.
    static int loginWaitMsOf(int kind);
    static int orderInsertIntervalOf(int kind);
    static int queryIntervalOf(int kind);
    // Whether the kind's login needs the app id and the auth code.
    static bool needsAppIdAndAuthCode(int kind);
    // The error logged when the kind's login fields are incomplete (kind 0:
    // the kind is not settled).
    static const char *checkFailedText(int kind);
    // Whether orders wait for the user's settlement confirmation after a
    // login. tradingDay (yyyyMMdd) is the account's own, the day its login's
    // lists are of (the ledger's): a confirmation of an earlier day is not
    // today's. The market server's day is not the broker's (it has none
    // before its first heartbeat, and runs ahead in a night session before
    // the broker's day changes). An unknown day (0) judges a statement
    // unconfirmed.
    static bool settlementConfirmRequiredFor(int kind, const LOCSettlementInfoConfirm &confirm,
                                             const QString &settlementContent, int tradingDay);
    // Whether the confirmation is dated on that trading day (yyyyMMdd) or
    // later: the front recorded it for that day's statement (a day that
    // changed as the confirmation came is confirmed by it).
    static bool confirmedFor(const LOCSettlementInfoConfirm &confirm, int tradingDay);
    // The text signalled for a refused login of that result code.
    static QString loginFailureText(int loginResult);
};
