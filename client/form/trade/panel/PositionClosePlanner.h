#pragma once

#include "form/trade/panel/PositionCloseStep.h"
#include "form/trade/panel/PositionTableData.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/TraderDataManagerTypes.h"
#include "model/TraderStatus.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// Decides which close orders a percentage close of one position row sends,
// per account of the row, or why an account or the whole row is refused,
// and when the clear-all may plan its closes. Pure functions of the row (as
// the account's book holds it, never as a panel last drew it), the quote,
// the accounts' states and their orders and fills, so that the position
// panel only executes the answer.
//
// Beyond the plain rule (close at the bid for a long row, the ask for a
// short one, close-today first on SHFE and INE): no order goes out at an
// absent price or outside the day's limits, and each order carries the
// hedge flag of the account position it closes.
class PositionClosePlanner
{
public:
    struct AccountState {
        TraderStatus status = TraderStatus_NotConnected;
        bool settlementUnconfirmed = false;
        // Closable lots after the working closes; empty when unknown.
        std::optional<TraderDataManagerTypes::AccountPositionDataDetail> closable;
    };
    // Empty when the account is not known.
    using AccountLookup = std::function<std::optional<AccountState>(const QString &tradeId)>;
    // The lots the trader confirmed per account position (trade id, hedge
    // flag).
    using Confirmed = QHash<QPair<QString, int>, int>;

    // What one order whose cancel the clear-all sent still holds its closes
    // back for.
    enum class ClearWait {
        // Nothing: the book is final for it.
        Nothing,
        // The broker's answer: the order still works, its cancel unanswered.
        Answer,
        // Fills: the order is answered (done, cancelled after trading part),
        // but the book lacks fills its traded volume counts. A broker sends
        // an order's "全部成交" return before its trade returns, and until
        // those come the account's lots still show what the fill has closed.
        Fills,
    };

    // percent of held contracts, rounding a fraction of 0.02 or more up.
    static int closeVolume(int held, int percent);
    // The close price of the row, or a refusal text.
    static std::optional<QString> priceRefusal(const PositionTableData &row, double price,
                                               const InstrumentQuoteModel &quote);
    static double closePrice(const PositionTableData &row, const InstrumentQuoteModel &quote);
    // The steps in the order they are to run.
    static QList<PositionCloseStep> plan(const PositionTableData &row, int percent, const InstrumentQuoteModel &quote,
                                         const AccountLookup &accounts);
    // The lots a percentage close asks the trader to confirm.
    static Confirmed confirmed(const PositionTableData &row, int percent);
    // As plan, on the row as the book holds it once the trader confirmed:
    // no account position closes more than it was confirmed with (lots
    // opened meanwhile stay), nor one the confirmation did not list.
    static QList<PositionCloseStep> plan(const PositionTableData &row, int percent, const InstrumentQuoteModel &quote,
                                         const AccountLookup &accounts, const Confirmed &confirmed);
    // The closes of one row for the clear-all, planned once the broker has
    // answered the clear's cancels: each account closes all it holds on the
    // row's side but never more than it can close now (its working closes
    // taken off, AccountState::closable), today's lots and older ones apart
    // on SHFE and INE; lots still held by working closes are named, not
    // sent into the broker's refusal.
    // A row without lots plans nothing, not even a refusal of its price.
    static QList<PositionCloseStep> clearPlan(const PositionTableData &row, const InstrumentQuoteModel &quote,
                                              const AccountLookup &accounts);

    // order: the order as its account's book holds it now (null when it is
    // no longer there or its account is not logged in); refused: the
    // broker or the engine refused its cancel; fills: the account's fills.
    static ClearWait clearWait(const LOCOrderModel *order, bool refused, const QList<LOCTradeModel> &fills);
    // The lots of the order's fills among those: by its key, or by its
    // exchange order id and instrument for a fill that came before its
    // order was known.
    static int bookedFillVolume(const LOCOrderModel &order, const QList<LOCTradeModel> &fills);
};
