#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "model/PositionStrategyModel.h"

#include <QString>

// Whether a roll-over may start: slices of at least one lot; the open and
// then the close leg each with its instrument known and its account known,
// logged in, its statement confirmed and allowed to order; the close
// instrument's product known and trading. The first check that fails gives
// the text the user reads, which the engine logs and shows.
class RollOverStartCheck
{
public:
    // The refusal text, empty when the roll-over may start; on success the
    // model takes the product's tick decimals.
    static QString refusal(const CondOrderManagers &managers, PositionStrategyModel &model);
};
