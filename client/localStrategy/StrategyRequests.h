#pragma once

#include "localStrategy/IStrategyContext.h"
#include "localStrategy/StrategyOrders.h"
#include "model/StrategyModel.h"

#include <QString>

#include <functional>
#include <optional>

// How a strategy asks for its orders: each a copy of its template with a new
// order reference, the price, the volume and the price type, checked and
// placed by the manager (IStrategyContext::placeOrder) and entered into the
// strategy's book by the key its returns will carry. The reference is a
// custom number whose source is the order counter: 50000 at creation,
// raised by 100 times the strategy's id at every start and by 1 before every
// order (only its low 7 bits enter the number).
//
// Threads: the strategy's; the record it reads is the strategy's, which
// only that thread writes.
class StrategyRequests
{
public:
    // sendCount of an order whose re-send limit is reached, and mark of a
    // standing order: it stays in the market.
    static constexpr int standingMark = 100000000;

    StrategyRequests(const StrategyModel &model, IStrategyContext &context, StrategyOrders &orders,
                     std::function<void(const QString &)> log);

    // At every start, resumes included.
    void raiseForStart();
    int orderCounter() const { return counter; }

    // Sends a copy of the template, new lots or a replacement; nothing
    // (empty) for a volume below 1, or when it was not placed. A request
    // sent carries its order key.
    std::optional<strategyOrder> send(double price, int volume, LOCTradeOrderPriceType priceType,
                                      IStrategyContext::Send kind);
    // A new slice: the volume cut to the instrument's largest order, sent at
    // the template's price type and logged; empty when nothing was sent.
    std::optional<strategyOrder> sendSlice(double price, int volume);
    // The re-send limit of an order reached: marks it standing (logged once)
    // and gives true.
    bool reachedChaseLimit(int &sendCount, int maxChases, const QString &orderKey);
    // Logs a re-send of the order of oldRef.
    void logResend(int oldRef, const strategyOrder &request, const QString &suffix);

private:
    int nextOrderNo();
    int strategyId() const { return static_cast<int>(model.id); }

    const StrategyModel &model;
    IStrategyContext &context;
    StrategyOrders &orders;
    std::function<void(const QString &)> log;
    int counter = 50000;
};
