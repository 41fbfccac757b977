#include "localctp/localunit/LOCUnitStatementKeeper.h"

#include "localctp/localunit/LOCUnitAnnouncer.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"
#include "localctp/localunit/LOCUnitQueryLane.h"

#include <easylogging++.h>

LOCUnitStatementKeeper::LOCUnitStatementKeeper(const Parts &parts)
    : parts(parts)
{
}

void LOCUnitStatementKeeper::takeLogin(QString content, LOCSettlementInfoConfirm confirm,
                                       QList<LOCInvestor> investors, int day)
{
    m_statement.take(std::move(content), std::move(confirm), std::move(investors));
    m_statement.setSettlementConfirmRequired(m_statement.requiredFor(parts.lifecycle.ctpObjectType(), day));
    judgedDay = day;
}

void LOCUnitStatementKeeper::judgeDay(int day)
{
    if (day <= judgedDay)
        return;
    judgedDay = day;
    // The confirmation held is of the day before: the new day's statement
    // awaits its own, as at a login of the day, and orders wait for it.
    if (m_statement.confirmedFor(day) || !m_statement.requiredFor(parts.lifecycle.ctpObjectType(), day))
        return;
    m_statement.setSettlementConfirmRequired(true);
    const QString accountName = parts.texts.accountName();
    LOG(WARNING) << QString("账户%1进入新的交易日%2，核算单需要重新确认").arg(accountName).arg(day);
    if (parts.queries.askStatement())
        LOG(DEBUG) << QString("开始添加新交易日的核算单查询命令");
    parts.announcer.confirmationState(m_statement.confirmation(), true);
}

void LOCUnitStatementKeeper::confirmationAnswered(const LOCSettlementInfoConfirm &confirm)
{
    // The confirmation of this day, which a later day is judged by.
    m_statement.confirmed(confirm);
    parts.announcer.confirmationState(m_statement.confirmation(), false);
}

void LOCUnitStatementKeeper::takeDayStatement(const QString &content)
{
    m_statement.setContent(content);
    parts.announcer.statementInit(m_statement.content());
    parts.announcer.confirmationState(m_statement.confirmation(), m_statement.settlementConfirmRequired());
    // A confirmation already answered (the window's automatic one, say)
    // asks nothing.
    if (!m_statement.settlementConfirmRequired() || askedDay >= judgedDay)
        return;
    askedDay = judgedDay;
    parts.announcer.newDayStatementToConfirm(QString::number(judgedDay));
}
