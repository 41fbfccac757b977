/*
 * Supplies the main-instrument base with DomesticKeys, the same set the domestic instrument list
 * uses.
 */
#include "message/market/MarketGetMainInstrumentMessage.h"

MarketGetMainInstrumentMessage::MarketGetMainInstrumentMessage(qint32 session)
    : MarketMainInstrumentMessageBase(QStringLiteral("MarketGetMainInstrumentMessage"),
                                      MarketListReader::DomesticKeys, session)
{
}
