/*
 * Ties the shared instrument list to DomesticKeys and forwards the type, one type per message.
 */
#include "message/market/MarketGetInstrumentMessage.h"

MarketGetInstrumentMessage::MarketGetInstrumentMessage(qint32 session, qint32 instrumentType)
    : MarketInstrumentListMessageBase(QStringLiteral("MarketGetInstrumentMessage"),
                                      MarketListReader::DomesticKeys, session, instrumentType)
{
}
