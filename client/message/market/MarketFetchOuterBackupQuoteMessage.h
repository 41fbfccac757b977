#pragma once

#include "message/market/MarketMessageBase.h"
#include "message/market/MarketSnapshotList.h"

#include <QStringList>
#include <QVector>

// The backup snapshot of overseas instruments, keyed id.exchange, asked when
// the snapshot fails or leaves the quotes needed unfilled.
//
// Created, sent, parsed, read and destroyed on the caller's thread (GUI, an
// engine, a trade unit or a pool task). An empty compressed payload is a
// success that fills nothing.
class MarketFetchOuterBackupQuoteMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    // Repeated keys are asked for once.
    MarketFetchOuterBackupQuoteMessage(qint32 session, const QStringList &instrumentKeys);

    QString toString() override;
    void innerParseImpl(const QJsonObject &data);

    // One entry per distinct key, in the order of first appearance; a quote
    // whose instrumentID is empty was not filled.
    const QVector<MarketSnapshotList::Entry> &quoteList() const { return m_quotes.entries(); }

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    MarketSnapshotList m_quotes;
};
