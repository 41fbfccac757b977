/*
 * Hands OuterKeys to the common instrument-list base for reading each element; instrumentType is
 * passed on as the caller gives it.
 */
#include "message/market/MarketGetOuterInstrumentMessage.h"

MarketGetOuterInstrumentMessage::MarketGetOuterInstrumentMessage(qint32 session,
                                                                 qint32 instrumentType)
    : MarketInstrumentListMessageBase(QStringLiteral("MarketGetOuterInstrumentMessage"),
                                      MarketListReader::OuterKeys, session, instrumentType)
{
}
