/*
 * Configures the common main-instrument base with OuterMainKeys, the key set used for reading
 * overseas elements.
 */
#include "message/market/MarketGetOuterMainInstrumentMessage.h"

MarketGetOuterMainInstrumentMessage::MarketGetOuterMainInstrumentMessage(qint32 session)
    : MarketMainInstrumentMessageBase(QStringLiteral("MarketGetOuterMainInstrumentMessage"),
                                      MarketListReader::OuterMainKeys, session)
{
}
