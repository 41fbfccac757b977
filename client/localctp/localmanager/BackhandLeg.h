#pragma once

#include "model/LOCOrderModel.h"

// One order of a close-and-reverse operation.
struct BackhandLeg
{
    // The order's reference; 0 when the operation does not use this leg.
    int customNo = 0;
    // The last copy of the order received; empty until the first notification.
    LOCOrderModel order;
    bool failed = false;
    bool finished = false;
};
