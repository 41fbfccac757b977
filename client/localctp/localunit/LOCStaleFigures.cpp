/*
 * Keeps, per figure, the time it stopped being current; an invalid time means it is current, so
 * each spell reports its start and its end once.
 */
#include "localctp/localunit/LOCStaleFigures.h"

bool LOCStaleFigures::notTaken(Figure figure, const QDateTime &now)
{
    if (notCurrentSince[figure].isValid())
        return false;
    notCurrentSince[figure] = now;
    return true;
}

bool LOCStaleFigures::taken(Figure figure, QDateTime *since)
{
    if (!notCurrentSince[figure].isValid())
        return false;
    // Copied out before the reset below wipes it.
    if (since)
        *since = notCurrentSince[figure];
    notCurrentSince[figure] = QDateTime();
    return true;
}

void LOCStaleFigures::clear()
{
    notCurrentSince[Funds] = QDateTime();
    notCurrentSince[Positions] = QDateTime();
}
