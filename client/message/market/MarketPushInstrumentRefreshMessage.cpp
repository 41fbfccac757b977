/*
 * Accepts a push whose arrival is the whole message: the sink ignores the values it is given and
 * its commit stores nothing, while fromJsonImpl returns true without looking at the answer.
 */
#include "message/market/MarketPushInstrumentRefreshMessage.h"

#include "message/market/PushPayloadSink.h"

namespace {

// A real object rather than null, so this push can be driven through the same calls as those with
// a payload.
class NoPayloadSink : public PushPayloadSink
{
public:
    NoPayloadSink()
        : PushPayloadSink(NoPayload)
    {
    }
    void commit() override {}

protected:
    void value(int, std::string_view, const Value &) override {}
};

} // namespace

MarketPushInstrumentRefreshMessage::MarketPushInstrumentRefreshMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushInstrumentRefreshMessage::toString()
{
    return QStringLiteral("MarketPushInstrumentRefreshMessage sessionid:%1").arg(session);
}

std::unique_ptr<PushPayloadSink> MarketPushInstrumentRefreshMessage::payloadSink()
{
    return std::make_unique<NoPayloadSink>();
}

bool MarketPushInstrumentRefreshMessage::fromJsonImpl(const QJsonObject &)
{
    return true;
}

void MarketPushInstrumentRefreshMessage::toJsonImpl(QJsonObject &)
{
}
