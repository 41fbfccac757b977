#pragma once

#include "localctp/localunit/LOCBookRecords.h"
#include "model/LOCTradeModel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

// Which positions of a position answer of the ready state are older than
// fills the book holds. A front makes a position answer from its books as
// they stand when the query comes, and may send it after the returns of
// fills made since: its lots would undo those fills (a position of 3 lots
// back at 3 after a close of 2 the book holds, against the front's 1).
// A position's answer is older where the day's lots it states opened
// (closed) on a side fall short of the fills of that side the book holds,
// and the fills the book took after the query was asked make up the
// shortfall. A shortfall those fills do not explain tells nothing of the
// answer's age (a front that counts its day otherwise): such an answer is
// taken, as a current answer must correct the book; so is the answer to a
// query not noted here.
//
// No lock of its own: LOCAccountBook calls it under the book's lock.
class LOCPositionAnswerAge
{
public:
    // A position query that goes out with that request id, while the book
    // holds those fills of the day.
    void asked(int requestId, const QList<LOCTradeModel> &fills);
    // The positions (LOCFillsCountedByLists::positionKey) the answer to that
    // query, whose records state the day's volumes listed, is older for,
    // the book holding those fills now. The query is forgotten.
    QSet<QString> olderPositions(int requestId, const QList<LOCBookRecords::ListedPosition> &listed,
                                 const QList<LOCTradeModel> &fills);
    void clear() { filledWhenAsked.clear(); }

private:
    // The lots each side (LOCPositionSides) was filled by as each query was
    // asked, by its request id; the latest queries only, an answer never
    // coming for some.
    QList<QPair<int, QHash<QString, int>>> filledWhenAsked;
};
