#pragma once

#include <QtGlobal>

// One automatic stop setting of a product or instrument code. The stored JSON
// uses the field names as keys.
class AutoStopDetail
{
public:
    // Computed by the automatic stop manager; false as read from storage.
    bool codeValid = false;
    // The three distances are in the unit of udTickType.
    double stopLoss = 0.0;
    double stopProfit = 0.0;
    double moveStopLoss = 0.0;
    // 0 price ticks; 1 and 2 amounts that the manager converts to ticks,
    // rounding up.
    qint32 udTickType = 0;
    // Kind of stop price, interpreted by the automatic stop manager.
    qint32 stopPriceType = 0;
    // 0 counter price plus orderUdTick ticks, 1 market price, 2 last price.
    qint32 orderPriceType = 0;
    qint32 orderUdTick = 0;
    bool needCancelOrder = false;
};
