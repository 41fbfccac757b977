#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QString>

// The lots of one account that a new closing order may still take in one
// instrument: its positions less the closes already working. Plain functions
// of the account's lists.
class ClosableVolumes
{
public:
    using Detail = TraderDataManagerTypes::AccountPositionDataDetail;

    // The instrument's long and short lots, today's and older, summed over
    // the positions.
    static Detail ofPositions(const QList<LOCInvestorPositionModel> &positions, const QString &instrumentId);

    // A combination closes as many lots as both legs can match: the first
    // leg's long against the second's short, and the other way round. They
    // all count as older lots.
    static Detail ofCombination(const Detail &first, const Detail &second);

    // Takes the instrument's working closes off the closable lots; with
    // separatePools a close-today order uses only today's lots and a close
    // only the older ones, otherwise today's lots go first. A close larger
    // than its lots is logged with the account id.
    static void takeWorkingCloses(Detail &detail, const QList<LOCOrderModel> &orders, const QString &instrumentId,
                                  qint64 accountId, bool separatePools);
};
