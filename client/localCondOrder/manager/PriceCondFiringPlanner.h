#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// How a price-conditional order that met its condition goes out: the limit
// price its price rule takes from the quote, and the account's working
// orders a cancel-first stop cancels before it. Plain functions of records;
// the engine gathers them.
class PriceCondFiringPlanner
{
public:
    // Whether another engine (a strategy, a roll-over) sent that order of
    // the account.
    using OwnedElsewhere = std::function<bool(const QString &tradeId, int orderRef)>;

    // The limit price on the instrument's tick, or none when the quote lacks
    // the price the rule needs. instrumentTick prices the counter price's
    // extra ticks, productTick the over price.
    static std::optional<double> limitPrice(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote,
                                            double instrumentTick, double productTick);
    // "本地价格条件单已触发。…", the program log's line of an order the quote
    // fired.
    static QString triggeredText(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote);
    // The keys of the account's working orders of the order's instrument,
    // side, offset and hedge flag that a cancel-first order cancels: never
    // one another engine sent, which would stop it or lose it its lots.
    static QSet<QString> ordersToCancel(const LocalPriceCondOrderModel &order, const QString &tradeId,
                                        const QList<LOCOrderModel> &accountOrders,
                                        const OwnedElsewhere &ownedElsewhere);
};
