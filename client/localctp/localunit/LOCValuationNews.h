#pragma once

#include "localctp/localunit/LOCBookRecords.h"
#include "model/LOCInstrumentExchangeRate.h"

#include <QList>
#include <QString>

class LOCBrokerTradingParams;

// What a trading unit's parts tell its valuation (LOCUnitValuation), which
// alone decides what follows for the positions' figures, the funds, the
// quote registrations and the report: the login's terms, an answer or a
// return the book took, a new day's roll.
//
// Threads: the login thread (the login's terms) and whoever holds the
// unit's turn.
class LOCValuationNews
{
public:
    virtual ~LOCValuationNews() = default;

    // What the login brought to value the funds by: the exchange rates and
    // the broker's trading parameters.
    virtual void takeLoginTerms(QList<LOCInstrumentExchangeRate> rates, const LOCBrokerTradingParams &params) = 0;
    virtual QList<LOCInstrumentExchangeRate> exchangeRatesCopy() const = 0;
    // The book took the broker's funds: they are valued from the positions
    // and reported at once, not on the next tick.
    virtual void fundsAnswered() = 0;
    // The book took a position answer.
    virtual void positionsAnswered(const LOCBookRecords::MergedPositions &merged) = 0;
    // A return added (added) or changed the instrument's position, or
    // removed one.
    virtual void positionReturned(const QString &instrumentId, bool added) = 0;
    virtual void positionRemoved() = 0;
    // The book rolled to a new trading day.
    virtual void dayRolled() = 0;
};
