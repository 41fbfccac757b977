/*
 * Maps a frame's operation code to a newly built message object through one switch. The case
 * labels are constants held by the message classes, so no code is repeated here, and a small
 * template chooses between the two classes where a pair shares a code. The object comes back
 * unparsed; decoding the frame into it is a later step.
 */
#include "message/market/MarketFrameMessages.h"

#include "message/market/MarketHeartbeatMessage.h"
#include "message/market/MarketLoginMessage.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushInstrumentRefreshMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"

namespace {

// Both classes must derive from MarketMessageBase and be constructible from the session alone. The
// domestic class is named first; swapping the two would still compile but pick the wrong class for
// each connection.
template <class Inner, class Outer>
std::unique_ptr<MarketMessageBase> createFor(bool outer, qint32 session)
{
    if (outer)
        return std::make_unique<Outer>(session);
    return std::make_unique<Inner>(session);
}

} // namespace

std::unique_ptr<MarketMessageBase> MarketFrameMessages::create(int opCode, bool outer, qint32 session)
{
    switch (opCode) {
    // Only the domestic class's constant is tested for a pair, and outer then selects: this code
    // with outer true gives MarketPushOuterInstrumentQuoteMessage.
    case MarketPushInstrumentQuoteMessage::operationCode:
        return createFor<MarketPushInstrumentQuoteMessage, MarketPushOuterInstrumentQuoteMessage>(outer, session);
    case MarketPushKlineMessage::operationCode:
        return createFor<MarketPushKlineMessage, MarketPushOuterKlineMessage>(outer, session);
    case MarketPushDealDetailMessage::operationCode:
        return std::make_unique<MarketPushDealDetailMessage>(session);
    case MarketPushInstrumentStatusMessage::operationCode:
        return std::make_unique<MarketPushInstrumentStatusMessage>(session);
    case MarketPushProductTradeStatusMessage::operationCode:
        return createFor<MarketPushProductTradeStatusMessage, MarketPushOuterProductTradeStatusMessage>(outer,
                                                                                                       session);
    case MarketLoginMessage::operationCode: {
        // This constructor takes a text instead of a session, so the session has to be set
        // separately before the object is returned.
        auto answer = std::make_unique<MarketLoginMessage>(QString());
        answer->session = session;
        return answer;
    }
    case MarketHeartbeatMessage::operationCode:
        return std::make_unique<MarketHeartbeatMessage>(session);
    case MarketPushInstrumentRefreshMessage::operationCode:
        return std::make_unique<MarketPushInstrumentRefreshMessage>(session);
    default:
        return nullptr;
    }
}
