#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/PushKlineBar.h"

#include <QVector>

// K-line bars pushed on either connection (operation code 51); the messages
// differ only in the form of the instrument key. Created, parsed and dropped
// on the market-data manager's thread, one per frame.
class MarketPushKlineMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    static constexpr qint16 operationCode = 51;

    QString toString() override;
    void innerParseImpl(const QJsonObject &payload);
    // Reads the payload as innerParseImpl reads it.
    std::unique_ptr<PushPayloadSink> payloadSink() override;

    QString instrumentID;
    // Kept; nothing reads it.
    QString type;
    // The bars under the first key of "klines" only.
    QVector<PushKlineBar> klines;

protected:
    // `className` heads the description; `outer` reads the key as
    // "instrumentID", ".", "exchangeID".
    MarketPushKlineMessageBase(const QString &className, bool outer, qint32 session);

    // Pushes are parsed whatever their result; plain or compressed object.
    bool fromJsonImpl(const QJsonObject &answer) override;
    // Pushes are never sent.
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const bool m_outer;
};
