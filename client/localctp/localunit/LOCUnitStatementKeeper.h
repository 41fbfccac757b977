#pragma once

#include "localctp/localunit/LOCUnitStatement.h"

class LOCUnitAnnouncer;
class LOCUnitLifecycle;
class LOCUnitLoginTexts;
class LOCUnitQueryLane;

// The one writer of a trading unit's statement (LOCUnitStatement): the
// login's, judged for the login's day; a new trading day's, judged again
// once per day (orders wait for the confirmation again, the day's
// statement is asked for); the broker's answer to the confirmation. Each
// change is announced as the unit's (the statement, whether it awaits the
// confirmation). The other parts read the statement here.
//
// Threads: takeLogin on the login thread while the unit's thread waits for
// the login; the rest on the unit's thread (or whoever holds its turn).
// Whether the statement awaits the confirmation is read by the requesters'
// threads too (an atomic of the statement's).
class LOCUnitStatementKeeper
{
public:
    // What the statement is judged and asked with: the adapter's kind
    // (lifecycle), the account's name for the log, the query lane it asks
    // the day's statement on and who tells.
    struct Parts
    {
        const LOCUnitLifecycle &lifecycle;
        const LOCUnitLoginTexts &texts;
        LOCUnitQueryLane &queries;
        const LOCUnitAnnouncer &announcer;
    };

    explicit LOCUnitStatementKeeper(const Parts &parts);

    const LOCUnitStatement &statement() const { return m_statement; }

    // What the login brought, judged for the login's trading day (yyyyMMdd
    // as a number): before the running state, which others watch, so that
    // no order slips past an unconfirmed statement. Told with the login's
    // lists (LOCUnitLoginIntake).
    void takeLogin(QString content, LOCSettlementInfoConfirm confirm, QList<LOCInvestor> investors, int day);
    // A trading day the statement was not judged for yet: where the kind
    // requires it and the confirmation held is of an earlier day, the
    // statement awaits the confirmation again and the day's statement is
    // asked for. One the front recorded for the day already (the day
    // changed as it came) is that one: a day is confirmed once, and judged
    // once whichever door brought it.
    void judgeDay(int day);
    // The broker took the confirmation.
    void confirmationAnswered(const LOCSettlementInfoConfirm &confirm);
    // The statement the unit asked for itself, the day's: shown as a login
    // shows it; while it awaits the confirmation the trader is asked for it,
    // once per day.
    void takeDayStatement(const QString &content);
    // The login cycle ended.
    void clear() { m_statement.clearContent(); }

private:
    const Parts parts;
    LOCUnitStatement m_statement;
    // The latest trading day the statement was judged for. Written by the
    // login thread before the unit runs, then by the unit's thread.
    int judgedDay = 0;
    // The latest day the trader was asked to confirm the statement of.
    int askedDay = 0;
};
