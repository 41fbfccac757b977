#pragma once

#include "model/InstrumentQuoteModel.h"
#include "model/PositionStrategyModel.h"

#include <optional>

// The basis of a roll-over: near contract minus far contract, the near one
// being the contract whose id sorts first. The live basis is weighed from
// the prices the two legs would trade at (a long position sells the close
// contract at its bid and buys the open one at its ask; a short one the
// other way round); the traded basis from the fills' volume-weighted prices.
class RollOverBasis
{
public:
    // Live and entrusted basis closer than this count as equal.
    static constexpr double tolerance = 1e-4;

    // Whether the quotes show the basis the roll-over waits for: at or
    // beyond it on the side its direction and order of contracts ask for.
    // Nothing while a quote lacks its last price or the leg's price.
    static std::optional<bool> reached(const PositionStrategyModel &model, const InstrumentQuoteModel &closeQuote,
                                       const InstrumentQuoteModel &openQuote);

    // The traded basis (averagePrice) and, for a roll-over by basis, the
    // slippage against the entrusted one, once both legs have fills.
    static void updateTraded(PositionStrategyModel &model);
};
