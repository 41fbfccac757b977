#pragma once

#include "message/market/MarketMessageBase.h"

#include <QStringList>

// Registers instruments of one market for quote pushes, with one or two lists;
// the messages differ only in key form.
// Push types: 10 every push (quotes, K-line bars, deal details), 5 quotes
// only, 0 stops the pushes. Only the answer's header is read: `result` tells
// whether the registration succeeded.
//
// Belongs to the thread that called the market-data manager's registration.
class MarketRegistMessageBase : public MarketMessageBase
{
    Q_OBJECT
public:
    QString toString() override;

    qint32 pushType1 = 0;
    bool needSnapshot1 = false;
    QStringList instrumentList1;
    bool hasList2 = false;
    qint32 pushType2 = 0;
    bool needSnapshot2 = false;
    QStringList instrumentList2;

protected:
    // `className` heads the description; `outer` sends the lists as overseas
    // {"instrumentID", "exchangeID"} objects.
    MarketRegistMessageBase(const QString &className, bool outer, qint32 session, qint32 pushType,
                            bool needSnapshot, const QStringList &instrumentList);
    MarketRegistMessageBase(const QString &className, bool outer, qint32 session, qint32 pushType1,
                            bool needSnapshot1, const QStringList &instrumentList1,
                            qint32 pushType2, bool needSnapshot2,
                            const QStringList &instrumentList2);

    bool fromJsonImpl(const QJsonObject &answer) override;
    void toJsonImpl(QJsonObject &request) override;

private:
    QJsonArray requestArray(const QStringList &instrumentList) const;

    const QString m_className;
    const bool m_outer;
};
