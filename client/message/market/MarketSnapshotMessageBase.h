#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPayloadCaps.h"
#include "message/market/MarketSnapshotList.h"

#include <QStringList>
#include <QVector>

// The quote snapshot request of both markets, current or backup; the messages
// differ only in command, answer array and key form.
//
// Created, sent, parsed, read and destroyed on the caller's thread (GUI, an
// engine, a trade unit or a pool task). An empty compressed payload is a
// success that fills nothing.
class MarketSnapshotMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;
    qint64 maxPayloadBytes() const override { return MarketPayloadCaps::snapshots(m_quotes.entries().size()); }
    void innerParseImpl(const QJsonObject &data);

    // One entry per distinct key, in the order of first appearance; a quote
    // whose instrumentID is empty was not filled.
    const QVector<MarketSnapshotList::Entry> &quoteList() const { return m_quotes.entries(); }

protected:
    // Repeated keys are asked for once. `className` heads the description;
    // `outer` selects overseas keys (id.exchange) in request and answer.
    MarketSnapshotMessageBase(const QString &className, qint16 command, qint32 session,
                              const QStringList &instrumentKeys, const QString &answerKey,
                              bool outer);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    const QString m_className;
    const QString m_answerKey;
    const bool m_outer;
    MarketSnapshotList m_quotes;
};
