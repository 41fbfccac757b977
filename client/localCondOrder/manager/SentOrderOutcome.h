#pragma once

#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"

#include <QList>
#include <QString>

#include <optional>

class LOCTradeProcessManager;

// What the broker's reports say of an order a conditional-order engine sent,
// known by its account and order reference: still open to a refusal, taken
// (the exchange numbered it, it traded or it was cancelled), refused by the
// broker or the exchange, absent from the account's orders of the day it was
// sent on, or absent from those of a later day (then nothing tells what became
// of it). An order whose end the client inferred because the broker's list
// lacked it (LOCOrderModel::endInferred) before the broker told it took it is
// as unknowable: it may have reached the exchange, or not. The engines
// keep a fired order's fate open until one of these settles it, so that a
// refusal after the trade engine's acceptance never leaves a position
// without the stop it had. Plain values, any thread.
class SentOrderOutcome
{
public:
    enum Outcome {
        Pending = 0,
        Accepted = 1,
        Rejected = 2,
        Missing = 3,
        Unknowable = 4,
    };

    struct Sent {
        QString tradeId;
        int orderRef = 0;
        LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
    };

    Outcome outcome = Pending;
    // The broker's or the exchange's text of a refusal.
    QString reason;
    // A refusal for want of funds: sent again it would be refused again.
    bool fundsShort = false;
    // A refusal of a close for lots beyond those the broker holds free
    // (closed or frozen meanwhile): asked again for what is held, it goes.
    bool closeShortfall = false;

    // Whether a refusal with this error id or text is one for want of funds
    // (the CTP code 31, or the broker's or exchange's text saying so).
    static bool isFundsRefusal(int errorId, const QString &text);
    // Whether a refusal with this error id or text is one of a close beyond
    // the lots held (the CTP codes 30, 50 and 51, or the broker's texts).
    static bool isCloseShortfall(int errorId, const QString &text);

    // Whether the account's order is the one sent.
    static bool isTheOrder(const Sent &sent, const QString &tradeId, const LOCOrderModel &order);
    // From a live return or update of the order.
    static SentOrderOutcome ofReturn(const LOCOrderModel &order);
    // From an error report about the order; only insert refusals settle.
    static SentOrderOutcome ofError(LOCRtnErrOrderType type, int errorId, const QString &errorMsg,
                                    const LOCOrderModel &order);
    // From a whole list of the account's orders (a login's list or the
    // account's book): an order the list holds was taken unless refused.
    static SentOrderOutcome inList(const Sent &sent, const QString &tradeId, const QList<LOCOrderModel> &orders);
    // What the absence of an order from a whole list of its account's
    // orders says. A list holds the orders of its own trading day only: an
    // order sent on that day never reached the broker (Missing); one sent on
    // another day, or when the list's day is not known, may have traded,
    // and nothing tells (Unknowable). An order sent while its account's day
    // was not known (0) is settled by the next list as one of that list's
    // day. Both days are the broker's (LOCTradeProcessManager::tradingDayOf).
    // Every engine that reconciles its orders with a login's list asks this.
    static Outcome ofAbsence(int sentDay, int listDay);
    // The account's orders as its running trading unit keeps them (the
    // whole list its login fetched and every return since); none while the
    // unit is not running.
    static std::optional<QList<LOCOrderModel>> bookOf(LOCTradeProcessManager &engine, const QString &tradeId);
};
