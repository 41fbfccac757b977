#pragma once

#include "model/LOCInvestor.h"
#include "model/LOCSettlementInfoConfirm.h"

#include <QList>
#include <QString>

#include <atomic>

// A trading unit's statement: the text of the login or of the day, the
// confirmation of the day it is judged by, whether it awaits the user's
// confirmation (orders and cancels are refused meanwhile), and the
// investors the login named.
//
// Threads: written by the login's answer while the unit's thread waits for
// the login, then by the unit's thread; whether it awaits the confirmation
// is read by the requesters' threads too (an atomic).
class LOCUnitStatement
{
public:
    // What the login brought.
    void take(QString content, LOCSettlementInfoConfirm confirm, QList<LOCInvestor> investors);
    // The statement of a new trading day.
    void setContent(const QString &content) { m_content = content; }
    // The broker took the confirmation: the statement no longer awaits
    // one; a confirmation of a day (its date) is the one later days are
    // judged by.
    void confirmed(const LOCSettlementInfoConfirm &confirm);
    void clearContent() { m_content.clear(); }

    const QString &content() const { return m_content; }
    const LOCSettlementInfoConfirm &confirmation() const { return m_confirm; }
    const QList<LOCInvestor> &investors() const { return m_investors; }

    bool settlementConfirmRequired() const { return m_required; }
    void setSettlementConfirmRequired(bool required) { m_required = required; }
    // Whether, for the adapter's kind, the statement of the trading day
    // (yyyyMMdd as a number) awaits a confirmation the unit holds not.
    bool requiredFor(int kind, int tradingDay) const;
    // Whether the confirmation held is of that trading day.
    bool confirmedFor(int tradingDay) const;

private:
    QString m_content;
    LOCSettlementInfoConfirm m_confirm;
    QList<LOCInvestor> m_investors;
    std::atomic<bool> m_required{false};
};
