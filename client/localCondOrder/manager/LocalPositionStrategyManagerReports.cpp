// LocalPositionStrategyManager: what the quotes, the order reports and the
// fills of its accounts do to the roll-overs, and what a login's list tells
// of the orders sent before it.
#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "localCondOrder/manager/RollOverBasis.h"
#include "manager/trade/TraderDataManager.h"

#include <algorithm>

// Turns quotes, order reports and fills into steps on the roll-overs. A quote the book takes in is
// weighed by the roll-overs by basis on its contract, which send a close lot or cancel their
// working closes. Order reports go through orders one at a time, or as a whole list in reconcile
// after a login. A fill is matched to its roll-over, kept there and used to update the traded
// basis.
void LocalPositionStrategyManager::doSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    if (!quoteBook.merge(quote))
        return;

    // Only the roll-overs by basis on this contract weigh it, in the order
    // they were added.
    const auto watching = basisRollOvers.find(quote.instrumentID);
    if (watching == basisRollOvers.end())
        return;
    QList<int> &indices = watching.value();
    // The loop header has no increment because removeAt brings the next index to position k. Only
    // a kept entry moves k on.
    for (int k = 0; k < indices.size();) {
        PositionStrategyModel &model = strategies[indices.at(k)];
        // An ended roll-over never runs again.
        if (RollOverState::hasEnded(model)) {
            indices.removeAt(k);
            continue;
        }
        ++k;
        if (model.state != PositionStrategyState_Running || finishIfDone(model))
            continue;
        // With a volume of 10, 8 of it already in working closes and at most 5 per order, the lot
        // is 2.
        const int lot = std::min(model.volume - model.workingCloseVolume, model.maxVolumePerOrder);
        // A roll-over whose close volume is all sent leaves the quote to the others.
        if (lot <= 0 || !legs.closeMayGo(model.id))
            continue;
        const InstrumentQuoteModel *closeQuote = quoteBook.find(model.closeInstrumentId);
        const InstrumentQuoteModel *openQuote = quoteBook.find(model.openInstrumentId);
        if (!closeQuote || !openQuote)
            continue;
        const std::optional<bool> reached = RollOverBasis::reached(model, *closeQuote, *openQuote);
        if (!reached)
            continue;
        // One quote sends a lot for one roll-over at most: the return leaves later ones to a
        // following quote. A basis not reached cancels the working closes instead, and the walk
        // goes on.
        if (*reached) {
            doOrder(model, LOCTradeOffsetType_Close, lot, 0);
            return;
        }
        orders.cancelWorkingCloses(model);
    }
}

void LocalPositionStrategyManager::doOrderChanged(QString tradeId, QList<LOCOrderModel> reported, int changeType)
{
    if (changeType == int(TraderDataManagerTypes::OrderChangeType_Init)) {
        reconcile(tradeId, reported);
        return;
    }
    for (const LOCOrderModel &order : qAsConst(reported)) {
        for (PositionStrategyModel &model : strategies) {
            // The first roll-over that claims the report ends the search, and the next order is
            // then looked at.
            if (orders.report(model, tradeId, order))
                break;
        }
    }
}

void LocalPositionStrategyManager::reconcile(const QString &tradeId, const QList<LOCOrderModel> &listed)
{
    const qint64 offlineSince = links.offlineSince(tradeId);
    const int listDay = m_services.accountDay(tradeId);
    for (PositionStrategyModel &model : strategies)
        orders.reconcile(model, tradeId, listed, offlineSince, listDay);
}

void LocalPositionStrategyManager::doTradeChanged(QString tradeId, QList<LOCTradeModel> trades, int)
{
    for (const LOCTradeModel &trade : qAsConst(trades)) {
        if (trade.orderKey.isEmpty())
            continue;
        for (PositionStrategyModel &model : strategies) {
            // The order key alone does not decide: the order must also belong to the account that
            // reported the fill.
            const auto owns = std::any_of(model.orders.cbegin(), model.orders.cend(), [&](const LOCOrderModel &o) {
                return o.orderKey == trade.orderKey && o.tradeId == tradeId;
            });
            if (!owns)
                continue;
            // The fill has to be in the list before the basis is worked out, and the announcement
            // comes last so that it shows both.
            model.fills.append(trade);
            updateTradedBasis(model);
            announce(model);
            break;
        }
    }
}

void LocalPositionStrategyManager::doOrderError(QString, int, QString errorMsg, LOCOrderModel order)
{
    for (PositionStrategyModel &model : strategies) {
        if (orders.error(model, errorMsg, order))
            return;
    }
}

void LocalPositionStrategyManager::updateTradedBasis(PositionStrategyModel &model)
{
    RollOverBasis::updateTraded(model);
}
