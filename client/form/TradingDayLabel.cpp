/*
 * Rebuilds its text from the stored day and account list on each enter(), so entering the same
 * account twice for one day changes nothing.
 */
#include "form/TradingDayLabel.h"

TradingDayLabel::TradingDayLabel(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("tradingDayLabel"));
    setContentsMargins(0, 0, 10, 0);
}

void TradingDayLabel::enter(const QString &accountName, const QString &tradingDay)
{
    // The accounts listed belong to the old day.
    if (tradingDay != m_tradingDay) {
        m_tradingDay = tradingDay;
        m_accounts.clear();
    }
    if (!m_accounts.contains(accountName))
        m_accounts.append(accountName);
    setText(tr("账户%1进入新的交易日%2").arg(m_accounts.join(QStringLiteral("、")), m_tradingDay));
    setToolTip(text());
}

void TradingDayLabel::forget()
{
    m_tradingDay.clear();
    m_accounts.clear();
    clear();
    setToolTip(QString());
}
