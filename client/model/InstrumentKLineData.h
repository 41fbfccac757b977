#pragma once

#include "model/KLineModel.h"

#include <QList>

// The K-line answer for one instrument: the complete bars in the answer's order
// and the one bar still in progress (a default bar when there is none).
class InstrumentKLineData
{
public:
    QList<KLineModel> kline;
    KLineModel partialkline;
};
