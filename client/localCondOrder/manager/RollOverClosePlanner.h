#pragma once

#include "model/LOCTradeOffsetType.h"
#include "model/PositionStrategyModel.h"
#include "model/TraderData.h"

#include <QList>
#include <QString>

// How a close slice of a roll-over becomes orders. Where closes name today's
// or yesterday's lots (SHFE and INE), the lots of the kind the roll-over
// closes first (today's with closeTodayFirst, else yesterday's) go first, as
// many as are still closable: those held, less what working closes of the
// same lots freeze, the roll-over's own ones just sent included; the rest of
// the slice goes with the other offset. Elsewhere the slice is one close.
class RollOverClosePlanner
{
public:
    struct Piece
    {
        LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
        int volume = 0;
        // The first kind's order at SHFE and INE, logged as such.
        bool split = false;
    };

    // A close the roll-over sent that the account has not reported yet.
    struct UnreportedClose
    {
        int orderRef = 0;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
        int volume = 0;
    };

    // The orders of a slice of volume lots of the close instrument, which
    // trades at that exchange; account is the close account's copy.
    static QList<Piece> pieces(const PositionStrategyModel &model, const QString &exchange, const TraderData &account,
                               const QList<UnreportedClose> &unreported, int volume);

    // Lots a close of that offset may still take.
    static int stillClosable(const PositionStrategyModel &model, const TraderData &account,
                             const QList<UnreportedClose> &unreported, LOCTradeOffsetType offset);
};
