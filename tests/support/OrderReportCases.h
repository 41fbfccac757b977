#pragma once

#include "model/LOCOrderModel.h"
#include "model/LOCTradeOrderStatusType.h"

#include <vector>

// Whether an order report is newer than what is held of the order: one
// table, which the rule itself, the books (the trade unit's, the trader
// data's) and the engines that follow orders are each held to.
struct OrderReportCase
{
    const char *name;
    OrderProgress held;
    OrderProgress report;
    bool newer;

    // An order of 3 lots in the state given.
    static LOCOrderModel orderOf(const QString &key, const OrderProgress &progress)
    {
        LOCOrderModel order;
        order.orderKey = key;
        order.instrumentId = "rb2405";
        order.volume = 3;
        order.status = progress.status;
        order.volumeTraded = progress.volumeTraded;
        // What its fills counted.
        order.volumeNotFilled = 3 - progress.volumeTraded;
        order.volumeRemaining = isFinal(progress.status) ? 0 : 3 - progress.volumeTraded;
        if (progress.accepted)
            order.orderSysId = "1000001";
        order.endInferred = progress.endInferred;
        return order;
    }
};

inline const std::vector<OrderReportCase> &orderReportCases()
{
    constexpr auto NoTrade = LOCTradeOrderStatusType_NoTrade;
    constexpr auto PartTraded = LOCTradeOrderStatusType_PartTraded;
    constexpr auto AllTraded = LOCTradeOrderStatusType_AllTraded;
    constexpr auto Canceled = LOCTradeOrderStatusType_Canceled;
    constexpr auto Error = LOCTradeOrderStatusType_Error;
    constexpr auto Touched = LOCTradeOrderStatusType_Touched;
    static const std::vector<OrderReportCase> cases = {
        {"accepted after submitted", {NoTrade, 0, false}, {NoTrade, 0, true}, true},
        {"submitted after accepted", {NoTrade, 0, true}, {NoTrade, 0, false}, false},
        {"a working return of the same state (its text may be new)", {NoTrade, 0, true}, {NoTrade, 0, true}, true},
        {"a fill counted", {NoTrade, 0, true}, {PartTraded, 1, true}, true},
        {"fewer traded", {PartTraded, 2, true}, {PartTraded, 1, true}, false},
        {"working after cancelled", {Canceled, 0, true}, {NoTrade, 0, true}, false},
        {"part traded after cancelled", {Canceled, 1, true}, {PartTraded, 1, true}, false},
        {"cancelled again", {Canceled, 1, true}, {Canceled, 1, true}, false},
        {"working after refused", {Error, 0, false}, {NoTrade, 0, false}, false},
        {"working after all traded", {AllTraded, 3, true}, {PartTraded, 3, true}, false},
        {"touched after all traded", {AllTraded, 3, true}, {Touched, 3, true}, false},
        {"cancelled while working", {PartTraded, 1, true}, {Canceled, 1, true}, true},
        {"refused before acceptance", {NoTrade, 0, false}, {Error, 0, false}, true},
        {"cancelled, the return without its exchange id", {NoTrade, 0, true}, {Canceled, 0, false}, true},
        // The order works no more: the end is news, though it counts fewer
        // lots than the fills did (what they counted stands).
        {"cancelled with fewer traded", {PartTraded, 2, true}, {Canceled, 1, true}, true},
        {"all traded, counting fewer than the fills", {PartTraded, 2, true}, {AllTraded, 1, true}, true},
        {"touched after submitted", {NoTrade, 0, false}, {Touched, 0, false}, true},
        // An end the client inferred from a list that lacked the order is
        // no word of the broker's: the broker's later report of the order
        // is taken, as of an order working at its lots.
        {"working again after an end the client inferred", {Canceled, 0, true, true}, {NoTrade, 0, true}, true},
        {"traded after an end the client inferred", {Canceled, 1, true, true}, {AllTraded, 3, true}, true},
        {"the broker's cancel after an end the client inferred", {Canceled, 1, true, true}, {Canceled, 1, true},
         true},
        {"fewer traded after an end the client inferred", {Canceled, 2, true, true}, {PartTraded, 1, true}, false},
        {"submitted after an end the client inferred", {Canceled, 0, true, true}, {NoTrade, 0, false}, false},
        {"the client's inference again", {Canceled, 0, true, true}, {Canceled, 0, true, true}, false},
    };
    return cases;
}
