#include "localctp/localunit/LOCPositionAnswerAge.h"

#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "localctp/localunit/LOCPositionSides.h"

namespace {

// One query at a time goes to a front; a few more are kept for the late
// answers of queries asked again.
constexpr int kQueriesKept = 8;

} // namespace

void LOCPositionAnswerAge::asked(int requestId, const QList<LOCTradeModel> &fills)
{
    filledWhenAsked.append({requestId, LOCPositionSides::filled(fills)});
    while (filledWhenAsked.size() > kQueriesKept)
        filledWhenAsked.removeFirst();
}

QSet<QString> LOCPositionAnswerAge::olderPositions(int requestId,
                                                   const QList<LOCBookRecords::ListedPosition> &listed,
                                                   const QList<LOCTradeModel> &fills)
{
    QSet<QString> older;
    // The latest query of that id: ids start again with a new connection.
    int index = filledWhenAsked.size() - 1;
    while (index >= 0 && filledWhenAsked.at(index).first != requestId)
        --index;
    if (index < 0)
        return older;
    const QHash<QString, int> then = filledWhenAsked.takeAt(index).second;
    const QHash<QString, int> stated = LOCPositionSides::stated(listed);
    const QHash<QString, int> now = LOCPositionSides::filled(fills);
    for (const LOCBookRecords::ListedPosition &record : listed) {
        const QString position = LOCFillsCountedByLists::positionKey(record.instrumentId, record.side);
        for (const QString &side : {LOCPositionSides::opening(position), LOCPositionSides::closing(position)}) {
            const int shortfall = now.value(side) - stated.value(side);
            if (shortfall > 0 && shortfall <= now.value(side) - then.value(side))
                older.insert(position);
        }
    }
    return older;
}
