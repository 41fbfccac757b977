#pragma once

#include "form/trade/panel/PositionCloseStep.h"
#include "form/trade/panel/PositionTableData.h"
#include "model/InstrumentQuoteModel.h"
#include "model/TraderDataManagerTypes.h"
#include "model/TraderStatus.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Decides which close orders a percentage close of one position row sends,
// per account of the row, or why an account or the whole row is refused.
// A pure function of the row, the quote and the accounts' states, so that
// the position panel only executes its answer.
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

    // percent of held contracts, rounding a fraction of 0.02 or more up.
    static int closeVolume(int held, int percent);
    // The close price of the row, or a refusal text.
    static std::optional<QString> priceRefusal(const PositionTableData &row, double price,
                                               const InstrumentQuoteModel &quote);
    static double closePrice(const PositionTableData &row, const InstrumentQuoteModel &quote);
    // The steps in the order they are to run.
    static QList<PositionCloseStep> plan(const PositionTableData &row, int percent, const InstrumentQuoteModel &quote,
                                         const AccountLookup &accounts);
    // The closes of one row for the clear-all, planned once the broker has
    // answered the clear's cancels: each account closes all it holds on the
    // row's side but never more than it can close now (its working closes
    // taken off, AccountState::closable), today's lots and older ones apart
    // on SHFE and INE; lots still held by working closes are named, not
    // sent into the broker's refusal.
    static QList<PositionCloseStep> clearPlan(const PositionTableData &row, const InstrumentQuoteModel &quote,
                                              const AccountLookup &accounts);
};
