/*
 * Reprices a copy of the positions, one instrument at a time: the first position of an instrument
 * causes a single quote read, and the price derived from it is handed with the whole copy to
 * LOCPositionValuation. Failing a check skips the instrument, so its positions come back as they
 * were passed in.
 */
#include "form/trade/panel/PositionQuoteValuation.h"

#include "localctp/localunit/LOCPositionValuation.h"
#include "model/TickPrice.h"
#include "util/StringUtil.h"

#include <QSet>

QList<LOCInvestorPositionModel> PositionQuoteValuation::valued(const QList<LOCInvestorPositionModel> &positions,
                                                               const QuoteLookup &quote,
                                                               const PositionTableBuilder::ReferenceLookup &reference)
{
    QList<LOCInvestorPositionModel> out = positions;
    if (!quote)
        return out;
    QSet<QString> seen;
    for (const LOCInvestorPositionModel &position : positions) {
        const QString &id = position.instrumentId;
        if (seen.contains(id))
            continue;
        // Marked before the checks below, so an instrument that fails one of them is not looked up
        // again for its next position.
        seen.insert(id);
        // The valuation looks the multiplier up and logs an instrument it
        // cannot find; the trading unit has said so already.
        if (!reference || !reference(id))
            continue;
        const InstrumentQuoteModel held = quote(id);
        // An answer carrying a different id is not taken as this instrument's quote.
        if (held.instrumentID != id)
            continue;
        const double price = LOCPositionValuation::valuationPrice(id, TickPrice::decimalOf(held.lastPrice),
                                                                  TickPrice::decimalOf(held.settlementPrice));
        if (!LOCPositionValuation::isValidPrice(price))
            continue;
        if (StringUtil::isOptionInstrumentID(id))
            LOCPositionValuation::updateOptionInstrumentPrice(out, id, price);
        else
            LOCPositionValuation::updateInstrumentPrice(out, id, price);
    }
    return out;
}
