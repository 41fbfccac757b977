/*
 * Holds the statement and its confirmation, and leaves the judging by kind and day to
 * LOCUnitKinds.
 */
#include "localctp/localunit/LOCUnitStatement.h"

#include "localctp/localunit/LOCUnitKinds.h"

void LOCUnitStatement::take(QString content, LOCSettlementInfoConfirm confirm, QList<LOCInvestor> investors)
{
    m_content = std::move(content);
    m_confirm = std::move(confirm);
    m_investors = std::move(investors);
}

void LOCUnitStatement::confirmed(const LOCSettlementInfoConfirm &confirm)
{
    m_required = false;
    // An undated confirmation still ends the wait, but the one held stays, since later days are
    // judged by it.
    if (!confirm.confirmDate.isEmpty())
        m_confirm = confirm;
}

bool LOCUnitStatement::requiredFor(int kind, int tradingDay) const
{
    return LOCUnitKinds::settlementConfirmRequiredFor(kind, m_confirm, m_content, tradingDay);
}

bool LOCUnitStatement::confirmedFor(int tradingDay) const
{
    return LOCUnitKinds::confirmedFor(m_confirm, tradingDay);
}
