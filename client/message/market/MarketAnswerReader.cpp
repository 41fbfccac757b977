/*
 * Settles an answer in one pass: a server error ends it before any decoding, otherwise the
 * payload's state decides whether the caller's reader runs.
 */
#include "message/market/MarketAnswerReader.h"

#include "message/market/MarketMessageBase.h"


bool MarketAnswerReader::parse(MarketMessageBase &message, const QJsonObject &answer, EmptyRule emptyRule,
                               const std::function<void(const QJsonObject &data)> &readData)
{
    // The server's own result and message survive here, because the lines that overwrite them are
    // not reached.
    if (message.result != 0)
        return false;
    QJsonObject data;
    QString refusal;
    switch (message.readPayloadObject(answer, data, refusal)) {
    case MarketMessageBase::PayloadParsed:
        readData(data);
        return true;
    case MarketMessageBase::PayloadEmpty:
        if (emptyRule == EmptySucceeds)
            return true;
        // EmptyOrNoRecordsFails lands here too.
        refusal = QStringLiteral("服务器返回的数据为空");
        break;
    case MarketMessageBase::PayloadFailed:
        break;
    }
    message.result = -1;
    message.message = refusal;
    return false;
}

double MarketAnswerReader::readReal(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}
