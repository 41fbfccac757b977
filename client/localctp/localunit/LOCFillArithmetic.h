#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOrderStatusType.h"

// How an account's book counts: an order's volumes and status by an order
// return and by a fill, and a position's lots, averages and costs by a fill.
// A broker may send the fill before the order return that counts it, so an
// order keeps what its fills counted (volumeNotFilled) beside what the
// returns say. Money amounts use the instrument's volume multiple.
// Pure functions; any thread.
class LOCFillArithmetic
{
public:
    // An order's traded and remaining volumes after a return counting
    // returnTraded and returnRemaining: what the fills counted stands.
    static void takeReturnVolumes(LOCOrderModel &order, int returnTraded, int returnRemaining);

    // An order's status once a return's volumes are taken: the status the
    // return's codes decided (refused, cancelled, touched) stands, any other
    // follows the traded and remaining volumes.
    static LOCTradeOrderStatusType returnStatus(LOCTradeOrderStatusType returned, int traded, int remaining);
    // The status an order of the broker's order list means by its volumes:
    // the broker's own status code lags behind the volumes in some lists.
    // A cancelled or refused order keeps its end state whatever its
    // volumes, and a touched stop order its state; one that counts no
    // traded volume yet calls itself traded stands.
    static LOCTradeOrderStatusType listedStatus(const LOCOrderModel &order);

    // An order after one of its fills: average price, counted volumes and,
    // unless it ended cancelled or refused, its status and status text.
    // earlierPriced: the order's average counts every lot it traded before
    // (an order listed at the login some of whose fills the trade list
    // lacks has none, and keeps none: averaging what is not known would
    // show a price nobody traded at). An average of 0 is a price like any
    // other (a spread may trade at 0).
    static void applyFill(LOCOrderModel &order, const LOCTradeModel &fill, bool earlierPriced);

    // The direction of the position a closing fill of that direction closes.
    static LOCTradeDirectionType closedDirection(LOCTradeDirectionType fillDirection);

    // A position after an opening fill (a default position when there was
    // none): today's lots and both averages move by the fill.
    static void openPosition(LOCInvestorPositionModel &position, const LOCTradeModel &fill, int multiple);

    // A position after a closing fill. Close-today takes today's lots; a
    // plain close takes yesterday's first, the rest from today's.
    static void closePosition(LOCInvestorPositionModel &position, const LOCTradeModel &fill, int multiple);
};
