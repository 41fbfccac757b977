#pragma once

#include "form/trade/panel/PositionTableBuilder.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInvestorPositionModel.h"

#include <QList>
#include <QString>

#include <functional>

// Values the position panel's rows from one quote per instrument. Each
// account's trading unit values its positions at the quote it last took, at
// its own moment, so rows of several accounts in one instrument would show
// different prices side by side; the panel reads the instrument's quote once
// per build and values every account's positions at it, by the trading
// unit's own rule (LOCPositionValuation). A position without a usable quote
// or reference data keeps its account's valuation. GUI thread.
class PositionQuoteValuation
{
public:
    using QuoteLookup = std::function<InstrumentQuoteModel(const QString &instrumentId)>;

    static QList<LOCInvestorPositionModel> valued(const QList<LOCInvestorPositionModel> &positions,
                                                  const QuoteLookup &quote,
                                                  const PositionTableBuilder::ReferenceLookup &reference);
};
