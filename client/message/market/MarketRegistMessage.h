#pragma once

#include "message/market/MarketMessageBase.h"

#include <QStringList>

// Registers domestic instruments (plain ids) for quote pushes.
// Push types: 10 every push (quotes, K-line bars, deal details), 5 quotes
// only, 0 stops the pushes. Only the answer's header is read: `result` tells
// whether the registration succeeded.
//
// Belongs to the thread that called the market-data manager's registration.
class MarketRegistMessage : public MarketMessageBase
{
    Q_OBJECT
public:
    MarketRegistMessage(qint32 session, qint32 pushType, bool needSnapshot,
                        const QStringList &instrumentList);
    MarketRegistMessage(qint32 session, qint32 pushType1, bool needSnapshot1,
                        const QStringList &instrumentList1, qint32 pushType2, bool needSnapshot2,
                        const QStringList &instrumentList2);

    QString toString() override;

    qint32 pushType1 = 0;
    bool needSnapshot1 = false;
    QStringList instrumentList1;
    bool hasList2 = false;
    qint32 pushType2 = 0;
    bool needSnapshot2 = false;
    QStringList instrumentList2;

protected:
    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;
};
