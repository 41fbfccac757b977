/*
 * Turns order returns and fills into new volumes, averages, costs and statuses on the models
 * passed in. For an order, volume minus volumeNotFilled is what its fills have counted; returns
 * never change that count, only applyFill does, so returns and fills may arrive in either order.
 * Positions are moved by fills alone, and their averages must be worked out before the lots they
 * are weighted by.
 */
#include "localctp/localunit/LOCFillArithmetic.h"

#include "model/LOCTradeOffsetType.h"

#include <algorithm>

void LOCFillArithmetic::takeReturnVolumes(LOCOrderModel &order, int returnTraded, int returnRemaining)
{
    // The larger traded and the smaller remaining count win, so a late return cannot undo a fill.
    // With volume 10 and 6 not filled, a return of 3 traded and 7 remaining gives 4 and 6.
    order.volumeTraded = std::max(returnTraded, order.volume - order.volumeNotFilled);
    order.volumeRemaining = std::max(0, std::min(returnRemaining, order.volumeNotFilled));
}

LOCTradeOrderStatusType LOCFillArithmetic::returnStatus(LOCTradeOrderStatusType returned, int traded, int remaining)
{
    if (returned == LOCTradeOrderStatusType_Error || returned == LOCTradeOrderStatusType_Canceled
        || returned == LOCTradeOrderStatusType_Touched)
        return returned;
    if (traded > 0)
        return remaining == 0 ? LOCTradeOrderStatusType_AllTraded : LOCTradeOrderStatusType_PartTraded;
    return LOCTradeOrderStatusType_NoTrade;
}

LOCTradeOrderStatusType LOCFillArithmetic::listedStatus(const LOCOrderModel &order)
{
    if (order.status == LOCTradeOrderStatusType_Canceled || order.status == LOCTradeOrderStatusType_Error
        || order.status == LOCTradeOrderStatusType_Touched)
        return order.status;
    if (order.volumeTraded > 0 && order.volumeRemaining <= 0)
        return LOCTradeOrderStatusType_AllTraded;
    if (order.volumeTraded > 0)
        return LOCTradeOrderStatusType_PartTraded;
    if (order.status == LOCTradeOrderStatusType_PartTraded || order.status == LOCTradeOrderStatusType_AllTraded)
        return order.status;
    return LOCTradeOrderStatusType_NoTrade;
}

void LOCFillArithmetic::applyFill(LOCOrderModel &order, const LOCTradeModel &fill, bool earlierPriced)
{
    order.updateTime = fill.tradeTime;
    // Read before volumeNotFilled drops below, as it weights the old average: 4 lots at 100 and
    // then a fill of 6 at 110 give (400 + 660) / 10 = 106.
    const int filledBefore = order.volume - order.volumeNotFilled;
    const double amount = static_cast<double>(fill.volume) * fill.price;
    const bool earlierUnpriced = filledBefore > 0 && !earlierPriced;
    if (!earlierUnpriced && filledBefore + fill.volume != 0)
        order.tradedAveragePrice = (filledBefore * order.tradedAveragePrice + amount) / (filledBefore + fill.volume);
    order.volumeNotFilled -= fill.volume;
    // Counted from the fills: the order return that counts this fill may
    // come after it.
    order.volumeTraded = std::max(order.volumeTraded, order.volume - order.volumeNotFilled);
    // A return may already have counted more than the fills: if it left 0 remaining, a first fill
    // of 4 out of 10 keeps 0, and the order stays all traded while 6 lots await their fills.
    order.volumeRemaining = std::max(0, std::min(order.volumeRemaining, order.volumeNotFilled));
    // Fills that come after a cancel still move the volumes and the average above; only the end
    // state and its text are kept.
    if (order.status == LOCTradeOrderStatusType_Canceled || order.status == LOCTradeOrderStatusType_Error)
        return;
    if (order.volumeRemaining != 0) {
        order.status = LOCTradeOrderStatusType_PartTraded;
        order.statusMessage = QString("部分成交");
    } else {
        order.status = LOCTradeOrderStatusType_AllTraded;
        order.statusMessage = QString("全部成交");
    }
}

LOCTradeDirectionType LOCFillArithmetic::closedDirection(LOCTradeDirectionType fillDirection)
{
    return fillDirection == LOCTradeDirectionType_Sell ? LOCTradeDirectionType_Buy : LOCTradeDirectionType_Sell;
}

void LOCFillArithmetic::openPosition(LOCInvestorPositionModel &position, const LOCTradeModel &fill, int multiple)
{
    const double m = multiple;
    const int volume = fill.volume;
    position.instrumentId = fill.instrumentId;
    position.direction = fill.direction;
    position.hedge = fill.hedge;
    const double amount = volume * fill.price;
    // The old lots still weight the average here: 2 lots at 100 and 1 at 130 give 110. A default
    // position starts at zero lots, so the fill's volume must not be 0.
    position.openAveragePrice = (position.position * position.openAveragePrice + amount) / (position.position + volume);
    position.todayAveragePrice =
        (position.todayVolume * position.todayAveragePrice + amount) / (position.todayVolume + volume);
    position.todayVolume += volume;
    position.position += volume;
    position.positionCost += m * amount;
    position.openCost += m * amount;
}

void LOCFillArithmetic::closePosition(LOCInvestorPositionModel &position, const LOCTradeModel &fill, int multiple)
{
    const double m = multiple;
    const int volume = fill.volume;
    // Closing leaves the averages as they are and takes the closed lots out of the costs at those
    // averages, not at the fill's price.
    if (fill.offset == LOCTradeOffsetType_CloseToday) {
        position.openCost -= position.openAveragePrice * volume * m;
        position.positionCost -= position.todayAveragePrice * volume * m;
        position.todayVolume -= volume;
    } else {
        // Every offset but close-today comes here. Closing 4 with 3 from yesterday and 2 from
        // today takes n = 3 and r = 1, leaving 1 of today's.
        const int n = std::min(position.yesterdayVolume, volume);
        if (position.yesterdayVolume > 0) {
            position.yesterdayVolume -= n;
            position.positionCost -= position.yesterdayAveragePrice * n * m;
            position.openCost -= position.openAveragePrice * n * m;
        }
        const int r = volume - std::max(n, 0);
        if (r > 0) {
            position.todayVolume -= r;
            position.positionCost -= position.todayAveragePrice * r * m;
            position.openCost -= position.openAveragePrice * r * m;
        }
    }
    position.position -= volume;
}
