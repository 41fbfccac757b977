#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCPositionModelChangeType.h"
#include "model/LOCTradeModel.h"

#include <QList>

// The positions of LOCAccountBook: one entry per instrument and side, moved
// by fills (LOCFillArithmetic's counting), refreshed by the broker's
// position answers and rolled to a later trading day.
//
// No lock of its own: the book owns one and calls it under the book's lock.
class LOCBookPositions
{
public:
    const QList<LOCInvestorPositionModel> &all() const { return positions; }
    // For the valuation, which writes the figures a quote moves (never a
    // key) under the book's lock.
    QList<LOCInvestorPositionModel> &figures() { return positions; }
    const QList<LOCInvestorPositionModel> &figures() const { return positions; }
    // The kept position of that instrument and side; false when none.
    bool positionOf(const QString &instrumentId, int direction, LOCInvestorPositionModel &position) const;
    // The login's position list, as answered.
    void take(const QList<LOCInvestorPositionModel> &listed) { positions = listed; }
    void clear() { positions.clear(); }

    // Moves the positions by one fill of an instrument with that volume
    // multiple; false when a closing fill finds nothing to close. p is the
    // position as moved, change what became of it.
    bool moveByFill(const LOCTradeModel &trade, int multiple, LOCInvestorPositionModel &p,
                    LOCPositionModelChangeType &change);
    // A refreshed position updates its kept entry; one not kept is taken
    // in, as the broker's list is the truth. booked: the entry as kept
    // afterwards; true when it was taken in.
    bool merge(const LOCInvestorPositionModel &position, LOCInvestorPositionModel &booked);
    // Every lot yesterday's, as a login of the next trading day lists them.
    void roll();

private:
    // The index of the first position of that direction and instrument; -1.
    int indexOf(int direction, const QString &instrumentId) const;

    QList<LOCInvestorPositionModel> positions;
};
