#pragma once

#include "form/trade/AccountOrderItem.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/OrderRequestModel.h"
#include "model/InstrumentModel.h"
#include "model/OrderInputRefusal.h"
#include "model/TraderStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The decisions of an order submission, from the click to what each account
// is sent: the refusals before anything goes out, the accounts that take
// part, their volumes, and the dispatch as a list of steps (log lines,
// orders, delayed orders, strategies, close-and-reverse requests) that the
// caller carries out through the trade engine in list order. Every order
// path that sends an entered order to several accounts plans through here;
// nothing here reads a manager, a clock or a widget.
class OrderSubmissionPlanner
{
public:
    // Two submissions closer than this are refused.
    static constexpr qint64 kRepeatGuardMs = 500;

    // A modal critical box: title, then text; nothing is sent.
    using Refusal = OrderInputRefusal;

    // The widget's state at the click.
    struct Entry
    {
        bool hasInstrument = false;
        int selectedAccounts = 0;
        int totalVolume = 0;
        bool waitingForQuote = false;
        bool backhand = false;
        // Empty without a chosen strategy.
        QString strategyName;
        // The refusals of the typed volume and of the order's price
        // (TypedOrderInput), if any.
        std::optional<Refusal> volumeRefusal;
        std::optional<Refusal> priceRefusal;
    };

    // The checks before the request is built: instrument, accounts, the
    // typed volume and the total, the quote, the price. None of them starts
    // the repeat guard: lastSubmitMs is the time of the last submission that
    // passed the guard (0: none); it becomes nowMs as soon as the guard
    // passes, so a submission refused later still counts.
    static std::optional<Refusal> checkEntry(const Entry &entry, qint64 nowMs, qint64 &lastSubmitMs);

    // The request price of a price label: its number as the label writes it,
    // not moved by a fixed amount (0.00001 is a whole tick of 1e-5 and ten of
    // 1e-6); a label without a number ("-", "—") gives the absent price,
    // which no order goes at.
    static double requestPrice(const QString &labelText);

    // The price an order carries: the request price on the instrument's
    // tick (PriceTickRule), which takes off the noise of a ladder row's or a
    // quote's single precision, since a broker refuses a price off the tick;
    // without a tick (0 or less) the price as it is.
    static double sentPrice(double requestPrice, const InstrumentModel &instrument);

    // One selected account as the filter sees it; ratio is the one the order
    // applies to it (OrderVolumeRule::effectiveRatio).
    struct Candidate
    {
        QString key;
        QString name;
        bool outer = false;
        double ratio = 1.0;
    };

    // The accounts that take part, in order; the warning lines of accounts
    // on the other market; a refusal when none is left.
    struct Selection
    {
        QList<Candidate> accounts;
        QStringList warnings;
        std::optional<Refusal> refusal;
    };

    // Whether an account trades an instrument: a domestic account's broker
    // knows no overseas contract (it answers an order or a rate query for
    // one with "找不到合约"), the overseas broker no domestic one.
    static bool tradesOnMarket(bool accountOuter, bool instrumentOuter);

    // Skips accounts of the other market (warning), then those `admitted`
    // refuses (the order-count test and the duplicate guard, which record
    // the order, so they are asked only for accounts of the right market).
    static Selection selectAccounts(const QList<Candidate> &candidates, bool instrumentOuter,
                                    const QString &instrumentId, const std::function<bool(const Candidate &)> &admitted);

    // What an account can close for the request: a plain buy close takes the
    // short side, a sell close the long side (today plus yesterday); a
    // close-and-reverse of direction buy takes the long side, sell the short.
    static int closableVolume(const OrderEntryPlanner::PositionInfo &position, LOCTradeDirectionType direction,
                              bool backhand);

    // The request's items by the one share rule (OrderVolumeRule::shares):
    // one per account whose share of the entered volume is a lot or more, in
    // order, with its share; the others' names in zeroShareAccounts. For a
    // close, each item's account's closable volume beside it from its
    // position (looked up by account key).
    static void addItems(OrderRequestModel &request, const QList<Candidate> &accounts, int volume,
                         const std::function<OrderEntryPlanner::PositionInfo(const QString &key)> &position);

    // The first account whose volume is above the instrument's largest order.
    static std::optional<Refusal> volumeRefusal(const QList<AccountOrderItem> &items, const InstrumentModel &instrument);
    // Volume limit and tick multiple, only for an instrument of the table
    // (null: unknown, both skipped); the volume limit not with a strategy.
    static std::optional<Refusal> checkOrder(const QList<AccountOrderItem> &items, const InstrumentModel *instrument,
                                             double price, bool strategy);

    // One account's state at dispatch; found false when the trader data does
    // not know it.
    struct AccountState
    {
        bool found = false;
        TraderStatus status = TraderStatus_NotConnected;
        bool settlementUnconfirmed = false;
        OrderEntryPlanner::PositionInfo position;
    };

    enum class StepKind {
        // A line for the log view (level, text).
        Log,
        // reqOrderInsert now, reference getCustomNo(now, source, legFlag).
        Insert,
        // addDelayedOrderInsert, reference getCurrentCustomNo(source, legFlag).
        DelayedInsert,
        // addStrategy with the chooser's template filled from the step.
        Strategy,
        // closeAndBackhand now.
        Backhand,
        // A DelayBackhandTask for the delayed-order timer.
        DelayedBackhand,
    };

    struct Step
    {
        StepKind kind = StepKind::Log;
        int level = 1;
        QString text;
        QString accountId;
        QString accountName;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
        int volume = 0;
        // The close-today part of an SHFE/INE close.
        bool legFlag = false;
        // The item's position in the dispatched list.
        int source = 0;
        int delayType = 0;
        int delayValue = 0;
    };

    // The dispatch of the items in order. statusText names an account status
    // for the log lines. With a strategy every passing account gets one (each
    // close-today part its own), except delayed items, which go as delayed
    // orders. An item of 0 lots (a row the confirmation kept at 0) sends
    // nothing and leaves a warning line naming its account.
    static QList<Step> dispatch(const OrderRequestModel &request, const QList<AccountOrderItem> &items,
                                const std::function<AccountState(const QString &accountId)> &account,
                                const std::function<QString(TraderStatus)> &statusText, bool strategy);

    // The log text of a close-and-reverse refusal.
    static QString backhandResultText(int result);

    // The log line of a plain order sent now.
    static QString orderLogText(const QString &accountName, const QString &instrumentId,
                                LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price, int volume);
};
