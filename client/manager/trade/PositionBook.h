#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/PositionModelChangeType.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QString>

#include <optional>

// Takes the trade engine's position reports into an account's list of
// positions, one per instrument and direction. Plain functions of the list;
// the caller holds whatever guards it.
class PositionBook
{
public:
    // Whose positions the list holds; what a report adds or replaces carries it.
    struct Owner
    {
        QString tradeId;
        QString accountName;
    };

    // What a report changed, for the listeners.
    struct Change
    {
        QList<LOCInvestorPositionModel> reported;
        TraderDataManagerTypes::PositionChangeType type = TraderDataManagerTypes::PositionChangeType_Refresh;
    };

    // Applies one report. A refresh replaces the positions it names (and
    // reports the whole list), an add appends the first, an update merges
    // the figures of those it finds, a delete removes the first. Empty
    // (logged) when the report changes nothing: empty, of an unknown kind,
    // or naming no position the list holds.
    static std::optional<Change> apply(QList<LOCInvestorPositionModel> &positions,
                                       const QList<LOCInvestorPositionModel> &received,
                                       PositionModelChangeType changeType, const Owner &owner);

    // The index of the position of the same instrument and direction; -1 when none.
    static int indexOf(const QList<LOCInvestorPositionModel> &positions, const LOCInvestorPositionModel &position);

    static void stamp(LOCInvestorPositionModel &position, const Owner &owner);

private:
    static Change refresh(QList<LOCInvestorPositionModel> &positions, const QList<LOCInvestorPositionModel> &received,
                          const Owner &owner);
    static std::optional<Change> update(QList<LOCInvestorPositionModel> &positions,
                                        const QList<LOCInvestorPositionModel> &received);
    static std::optional<Change> remove(QList<LOCInvestorPositionModel> &positions,
                                        const LOCInvestorPositionModel &received);
    // Takes the received figures into the stored position; the stored one
    // keeps its identity and owner.
    static void merge(LOCInvestorPositionModel &stored, const LOCInvestorPositionModel &received);
};
