#pragma once

#include "form/trade/OrderRequestModel.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "model/StrategyModel.h"

#include <QDateTime>
#include <QList>

#include <functional>

class LOCComplicatedTradeManager;
class LOCTradeProcessManager;
class LocalStrategyManager;
class TradeOrderInsertTimer;
class TraderDataManager;

// Carries out the steps OrderSubmissionPlanner::dispatch planned, in order:
// log lines to the log view, orders to the trade engine, delayed orders and
// close-and-reverse tasks to the delayed-order timer, close-and-reverse
// requests to the close-and-reverse manager and strategies to the strategy
// manager. GUI thread; completion callbacks log the broker's refusals.
class OrderSubmissionDispatch
{
public:
    // Null members stand for the process-wide managers, fetched on first use
    // (a submission without delays never starts the timer's thread).
    struct Targets
    {
        TraderDataManager *traders = nullptr;
        LOCTradeProcessManager *engine = nullptr;
        TradeOrderInsertTimer *timer = nullptr;
        LOCComplicatedTradeManager *backhands = nullptr;
        LocalStrategyManager *strategies = nullptr;
        // The local time read once for the whole dispatch.
        std::function<QDateTime()> clock;
    };

    // The plan for the request's items against the trader data's accounts.
    static QList<OrderSubmissionPlanner::Step> plan(TraderDataManager *traders, const OrderRequestModel &request,
                                                    const QList<AccountOrderItem> &items, bool strategy);

    // An account's position in the instrument as the trader data reports it,
    // by account key (not found for an unknown account).
    static std::function<OrderEntryPlanner::PositionInfo(const QString &key)>
    positionLookup(TraderDataManager *traders, const QString &instrumentId);

    // strategyTemplate: the chooser's model, only read for strategy steps.
    static void run(const QList<OrderSubmissionPlanner::Step> &steps, const OrderRequestModel &request,
                    const StrategyModel &strategyTemplate, const Targets &targets);
};
