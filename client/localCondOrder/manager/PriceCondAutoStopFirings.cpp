/*
 * Remembers, from fired to ended, which position side each automatic stop on its way closes, and
 * lets rebuilt mark the ones a newer set of stops replaces.
 */
#include "localCondOrder/manager/PriceCondAutoStopFirings.h"

void PriceCondAutoStopFirings::fired(const LocalPriceCondOrderModel &order)
{
    if (order.isStopLossProfit == 1)
        m_sideOf.insert(order.id, sideKey(order.accountId, order.instrumentId, order.direction));
}

void PriceCondAutoStopFirings::rebuilt(const QString &accountId, const QString &instrumentId,
                                       LOCTradeDirectionType closing)
{
    const QString side = sideKey(accountId, instrumentId, closing);
    for (auto it = m_sideOf.cbegin(); it != m_sideOf.cend(); ++it) {
        // Several stops of one side can be on their way, and each is marked; one fired after this
        // call is not.
        if (it.value() == side)
            m_superseded.insert(it.key());
    }
}

void PriceCondAutoStopFirings::ended(int id)
{
    m_sideOf.remove(id);
    m_superseded.remove(id);
}

QString PriceCondAutoStopFirings::sideKey(const QString &accountId, const QString &instrumentId,
                                          LOCTradeDirectionType closing)
{
    return accountId + QLatin1Char('|') + instrumentId + QLatin1Char('|') + QChar(char(closing));
}
