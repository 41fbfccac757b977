#pragma once

#include "localctp/localunit/LOCBookRecords.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOffsetType.h"

#include <QHash>
#include <QList>
#include <QString>

// The sides by which the book counts a day's lots of a position: the
// position (LOCFillsCountedByLists::positionKey) opened, or closed. An order
// or a fill of a direction and offset moves one side; a record of a position
// answer states the lots each of its sides moved that day (OpenVolume,
// CloseVolume). Pure functions; any thread.
class LOCPositionSides
{
public:
    static QString opening(const QString &position);
    static QString closing(const QString &position);
    // The side an order or a fill of that direction and offset moves.
    static QString moved(const QString &instrumentId, LOCTradeDirectionType direction, LOCTradeOffsetType offset);
    // The lots each side moved that day: as a position answer's records
    // state them, and as the fills make them.
    static QHash<QString, int> stated(const QList<LOCBookRecords::ListedPosition> &listed);
    static QHash<QString, int> filled(const QList<LOCTradeModel> &fills);
};
