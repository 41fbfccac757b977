#pragma once

#include "localctp/localunit/LOCBookRecords.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"

#include <QHash>
#include <QList>
#include <QString>

// The lots a position answer of the ready state counted of fills whose
// returns had not come yet. A broker sends an order's "全部成交" return
// before the fill's own, and answers a position query from its books, which
// hold the fill by then: an answer that comes between the two counts the
// fill, and the fill's return must not move the lots it set once more.
// A side's lots count as answered first only where both tell of them: the
// answer states more lots opened (closed) that day than the fills the book
// has received, and the book's orders say they traded lots whose fills have
// not come. The next fills of that side, in the order they come, are the
// ones the answer counted, up to those lots; once one is past them, so are
// the later ones.
//
// No lock of its own: LOCAccountBook calls it under the book's lock.
class LOCFillsAnsweredFirst
{
public:
    // A position answer of the ready state, as the book took it: the
    // positions it names (answered) and the day's volumes its records state
    // (listed), beside the day's fills the book has received (fills) and its
    // orders. A side the answer does not name keeps what an earlier answer
    // counted: the book keeps that answer's lots for it.
    void take(const QList<LOCInvestorPositionModel> &answered, const QList<LOCBookRecords::ListedPosition> &listed,
              const QList<LOCTradeModel> &fills, const QList<LOCOrderModel> &orders);
    // Whether the answer counted this fill, one the book has not received
    // before: then it counts as counted from now on.
    bool counted(const LOCTradeModel &fill);
    // The lots of that side (LOCPositionSides) the latest answers counted of
    // fills that have not come.
    int lotsCounted(const QString &side) const { return lotsAhead.value(side); }
    void clear() { lotsAhead.clear(); }

    // The lots an order's returns say it traded beyond the fills that have
    // come of it; of orders, by the side (LOCPositionSides) they move.
    static int tradedUnfilled(const LOCOrderModel &order);
    static QHash<QString, int> tradedUnfilled(const QList<LOCOrderModel> &orders);

private:
    // The lots each side (LOCPositionSides) of an answer counted ahead of
    // the fills' returns.
    QHash<QString, int> lotsAhead;
};
