#pragma once

#include <QDateTime>

// Whether the account's funds, resp. positions, are the broker's figures of
// the account's day: once an answer could not be taken (funds of another
// day or in other currencies only, positions of a day the books left) they
// are not, since then, until one is taken again. The unit says so once when
// it starts and once when it ends, and the trader data shows it on the
// account's row.
//
// Threads: used by whoever holds the unit's turn; no lock of its own.
class LOCStaleFigures
{
public:
    enum Figure { Funds = 0, Positions = 1 };

    // An answer of that figure was not taken at now: true when the figure
    // was current until then (the start).
    bool notTaken(Figure figure, const QDateTime &now);
    // One was taken: true when the figure was not current until then (the
    // end); since is then when that began.
    bool taken(Figure figure, QDateTime *since = nullptr);
    // Invalid while the figure is current.
    QDateTime since(Figure figure) const { return notCurrentSince[figure]; }
    void clear();

private:
    QDateTime notCurrentSince[2];
};
