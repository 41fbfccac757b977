#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QHash>
#include <QSet>
#include <QString>

// The automatic stops whose request is on its way, by the position side
// they close, and those whose side was rebuilt meanwhile. The new stops of
// a rebuilt side stand for every lot it holds, the lots of a stop on its
// way included: that stop, should it come back (refused, never arrived),
// is dropped rather than armed beside them. Otherwise a close-today stop
// fired across a new trading day, refused and back, stood beside the
// close-yesterday stops its rebuilt position got, and the stops covered
// more lots than were held.
//
// Engine thread only.
class PriceCondAutoStopFirings
{
public:
    // The automatic stop's request is on its way.
    void fired(const LocalPriceCondOrderModel &order);
    // The stops of that account's side were made anew.
    void rebuilt(const QString &accountId, const QString &instrumentId, LOCTradeDirectionType closing);
    // Whether the stop on its way stands for nothing any more.
    bool superseded(int id) const { return !m_superseded.isEmpty() && m_superseded.contains(id); }
    // Its firing ended.
    void ended(int id);

private:
    static QString sideKey(const QString &accountId, const QString &instrumentId, LOCTradeDirectionType closing);

    QHash<int, QString> m_sideOf;
    QSet<int> m_superseded;
};
