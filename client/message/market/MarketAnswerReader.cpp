#include "message/market/MarketAnswerReader.h"

#include "message/market/MarketMessageBase.h"

#include <QJsonArray>

#include <easylogging++.h>

bool MarketAnswerReader::parse(MarketMessageBase &message, const QJsonObject &answer, EmptyRule emptyRule,
                               const std::function<void(const QJsonObject &data)> &readData)
{
    return decode(message, answer, emptyRule, ListCheck(), readData);
}

bool MarketAnswerReader::parseLists(MarketMessageBase &message, const QJsonObject &answer, EmptyRule emptyRule,
                                    const QStringList &lists,
                                    const std::function<void(const QJsonObject &data)> &readData)
{
    const qint64 maxRecords = qint64(message.payloadBudget().containers);
    const ListCheck check = [&message, emptyRule, &lists, maxRecords](const QJsonObject &data) {
        qint64 records = 0;
        for (const QString &list : lists)
            records += data.value(list).toArray().size();
        QString refusal;
        if (records > maxRecords)
            refusal = QStringLiteral("服务器返回的列表共有%1项，超过上限%2项").arg(records).arg(maxRecords);
        else if (records == 0 && emptyRule == EmptyOrNoRecordsFails)
            refusal = QStringLiteral("服务器返回的列表为空");
        if (!refusal.isEmpty())
            LOG(ERROR) << QStringLiteral("%1的应答已拒绝：%2")
                              .arg(QLatin1String(message.metaObject()->className()), refusal);
        return refusal;
    };
    return decode(message, answer, emptyRule, check, readData);
}

bool MarketAnswerReader::decode(MarketMessageBase &message, const QJsonObject &answer, EmptyRule emptyRule,
                                const ListCheck &check,
                                const std::function<void(const QJsonObject &data)> &readData)
{
    if (message.result != 0)
        return false;
    QJsonObject data;
    QString refusal;
    switch (message.readPayloadObject(answer, data, refusal)) {
    case MarketMessageBase::PayloadParsed:
        if (check)
            refusal = check(data);
        if (refusal.isEmpty()) {
            readData(data);
            return true;
        }
        break;
    case MarketMessageBase::PayloadEmpty:
        if (emptyRule == EmptySucceeds)
            return true;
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
