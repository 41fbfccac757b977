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
class TraderData;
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

    // A selected account as the account filter sees it, with the ratio the
    // order applies to it: its own while ratio ordering is on, 1 while off
    // (OrderVolumeRule::effectiveRatio). Every entry builds its accounts
    // here, so each reads the switch the same way.
    static OrderSubmissionPlanner::Candidate candidateOf(const TraderDataManager &traders, const TraderData &account);

    // The plan for the request's items against the trader data's accounts.
    static QList<OrderSubmissionPlanner::Step> plan(TraderDataManager *traders, const OrderRequestModel &request,
                                                    const QList<AccountOrderItem> &items, bool strategy);

    // An account's position in the instrument as the trader data reports it,
    // by account key (not found for an unknown account).
    static std::function<OrderEntryPlanner::PositionInfo(const QString &key)>
    positionLookup(TraderDataManager *traders, const QString &instrumentId);

    // Whether the trader data admits an account to an order: its order test
    // allows one and the order repeats none sent just before. The repeat
    // guard records what it admits, so it is asked once per order.
    static std::function<bool(const OrderSubmissionPlanner::Candidate &)>
    admission(TraderDataManager *traders, const QString &instrumentId, LOCTradeDirectionType direction,
              const std::function<LOCTradeOffsetType(const QString &key)> &offsetOf, double price, int volume);
    static std::function<bool(const OrderSubmissionPlanner::Candidate &)>
    admission(TraderDataManager *traders, const QString &instrumentId, LOCTradeDirectionType direction,
              LOCTradeOffsetType offset, double price, int volume);

    // strategyTemplate: the chooser's model, only read for strategy steps.
    static void run(const QList<OrderSubmissionPlanner::Step> &steps, const OrderRequestModel &request,
                    const StrategyModel &strategyTemplate, const Targets &targets);
};
