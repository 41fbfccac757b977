#pragma once

#include <QRect>

// One column of the ladder rows: 0 buy, 1 price, 2 sell; host coordinates.
struct LadderColumn
{
    int id = 0;
    QRect rect;
};
