#pragma once

#include "model/InstrumentQuoteModel.h"

#include <QString>

#include <optional>

// What a registration or snapshot job of an order-entry widget found out on
// the pool thread.
class QuoteJobOutcome
{
public:
    enum Kind { Registration, Snapshot };

    Kind kind = Registration;
    QString instrumentId;
    // Registration: the manager confirmed it (or had nothing to do).
    bool registered = false;
    // Snapshot: the instrument's quote, when an answer carried it.
    std::optional<InstrumentQuoteModel> quote;
};
