/*
 * Puts into words how the legs of a fired close differ from the close that was asked. The legs are
 * summed and searched for one in the pool the stored offset does not name, and those two facts
 * choose one of three sentences. When neither applies, the result keeps its empty text and a false
 * shortfall.
 */
#include "localCondOrder/manager/CloseLegWords.h"

#include "util/CodeText.h"

#include <QStringList>

#include <algorithm>

namespace {

// The pool a close-today or close-yesterday leg takes.
QString poolWord(LOCTradeOffsetType pool)
{
    return pool == LOCTradeOffsetType_CloseToday ? QStringLiteral("今仓") : QStringLiteral("昨仓");
}

} // namespace

QString CloseLegWords::legsText(const Legs &legs)
{
    QStringList parts;
    for (const FiringCloseBound::Leg &leg : legs)
        parts << QStringLiteral("%1%2手").arg(offsetFlagText(leg.offset)).arg(leg.lots);
    return parts.join(QStringLiteral("、"));
}

int CloseLegWords::lotsOf(const Legs &legs)
{
    int lots = 0;
    for (const FiringCloseBound::Leg &leg : legs)
        lots += leg.lots;
    return lots;
}

CloseLegWords::Said CloseLegWords::of(LOCTradeOffsetType stored, int asked, const Legs &legs)
{
    const LOCTradeOffsetType named = FiringCloseBound::poolOffset(stored);
    const LOCTradeOffsetType other = FiringCloseBound::otherPool(stored);
    // Only where the pools are apart does a leg close the pool the stored
    // offset does not name.
    const bool otherPool = std::any_of(legs.cbegin(), legs.cend(),
                                       [other](const FiringCloseBound::Leg &leg) { return leg.offset == other; });
    const int lots = lotsOf(legs);
    Said said;
    // Tested first, so a close that is both short and moved to the other pool is told as short,
    // with its legs in brackets. Asked 5 with legs of 2 and 1 gives lots 3; no legs at all gives 0
    // and lands here too.
    if (lots < asked) {
        said.shortfall = true;
        said.text = QStringLiteral("平仓%1手，触发时账户可平仓位只有%2手：只报出%2手").arg(asked).arg(lots)
            + (otherPool ? QStringLiteral("（%1）").arg(legsText(legs)) : QString());
    } else if (otherPool && legs.size() == 1) {
        said.text = QStringLiteral("%1%2手，%3已无可平仓位，可平仓位在%4：改以%5报出")
                        .arg(offsetFlagText(stored))
                        .arg(asked)
                        .arg(poolWord(named), poolWord(other), legsText(legs));
    } else if (otherPool) {
        // Reads the first leg as the named pool's and the last as the other's, so the legs must
        // come in that order. Asked 5 with legs 3 and 2 says 3 lots were closable and the other 2
        // lie in the other pool.
        said.text = QStringLiteral("%1%2手，%3可平只有%4手，其余%5手在%6：分为%7报出")
                        .arg(offsetFlagText(stored))
                        .arg(asked)
                        .arg(poolWord(named))
                        .arg(legs.first().lots)
                        .arg(legs.last().lots)
                        .arg(poolWord(other), legsText(legs));
    }
    return said;
}
