#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"
#include "model/InstrumentQuoteModel.h"
#include "model/TraderData.h"
#include "model/strategyOrder.h"

#include <QString>

#include <optional>

// What a strategy asks of the strategy manager from its own thread. Every
// answer is a copy: a strategy never reads the manager's quote map or the
// trader-data records in place.
class IStrategyContext
{
public:
    // What an order of a strategy carries: lots it has not sent before, or
    // the untraded lots of one of its own orders whose end was seen (its
    // cancel confirmed), sent in that order's place.
    enum class Send { NewLots, Replacement };

    // The last quote held for the instrument, or a default quote (empty
    // instrument id) when none is held.
    virtual InstrumentQuoteModel getLatestQuote(const QString &instrumentId) = 0;
    // A copy of the account's record; empty when the account is gone.
    virtual std::optional<TraderData> findAccount(const QString &tradeId) = 0;
    // Checks and places one order of the strategy; the key its returns will
    // carry, by which the strategy owns it, or empty when it was not placed
    // (the strategy is told why and stops). A replacement (its order's
    // cancel confirmed, so that order has left the market) is neither judged
    // nor recorded by the duplicate-order guard; the other checks hold.
    virtual QString placeOrder(int strategyId, const strategyOrder &order, Send send) = 0;
    // Cancels one of the account's orders; the callback runs on the calling
    // thread, which runs an event loop.
    virtual void cancelOrder(const QString &tradeId, const QString &orderKey, LOCTradeCommandCallback callback) = 0;

protected:
    ~IStrategyContext() = default;
};
