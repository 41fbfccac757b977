#pragma once

#include "localCondOrder/manager/FiringCloseBound.h"
#include "model/LOCTradeOffsetType.h"

#include <QString>
#include <QVector>

// What the trader reads of how a conditional close went to its broker when
// it fired: fewer lots than it asked, or lots of the pool its stored offset
// does not name (FiringCloseBound::legs). Plain functions; any thread.
class CloseLegWords
{
public:
    using Legs = QVector<FiringCloseBound::Leg>;

    // "平昨3手、平今2手".
    static QString legsText(const Legs &legs);
    static int lotsOf(const Legs &legs);
    // What the legs of a close of asked lots stored with that offset change
    // of it, and whether the trader must be told (fewer lots: a close
    // partly left undone); empty when they close what it asked from the
    // pool it names.
    struct Said
    {
        QString text;
        bool shortfall = false;
    };
    static Said of(LOCTradeOffsetType stored, int asked, const Legs &legs);
};
