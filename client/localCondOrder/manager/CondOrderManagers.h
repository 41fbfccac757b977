#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"
#include "manager/trade/EngineOrderCheck.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

#include <QString>

#include <functional>

class LOCTradeProcessManager;
class MarketInstrumentManager;
class MarketProductManager;
class TraderDataManager;

// The managers a conditional-order engine reads and sends through. A member
// left null stands for the process-wide manager, looked up when first
// needed; tests give their own. Every manager named here is read through its
// thread-safe operations, so any engine thread may use them.
class CondOrderManagers
{
public:
    // How an engine hands the trade engine an order and a cancel: its
    // reqOrderInsert and reqOrderAction, or what a test gives instead.
    using SendOrder = std::function<void(const QString &tradeId, const QString &instrumentId,
                                         LOCTradeDirectionType, LOCTradeOffsetType, double price, int volume,
                                         int orderRef, LOCTradeOrderPriceType, LOCTradeHedgeType,
                                         LOCTradeCommandCallback)>;
    using SendCancel =
        std::function<void(const QString &tradeId, const QString &orderKey, LOCTradeCommandCallback)>;

    TraderDataManager *traderData = nullptr;
    LOCTradeProcessManager *tradeEngine = nullptr;
    MarketInstrumentManager *instruments = nullptr;
    MarketProductManager *products = nullptr;
    // The broker's trading day of an account; the trade engine's ledger's
    // unless given (tests).
    std::function<int(const QString &tradeId)> brokerDay;

    TraderDataManager &traderDataManager() const;
    LOCTradeProcessManager &tradeProcessManager() const;
    MarketInstrumentManager &instrumentManager() const;
    MarketProductManager &productManager() const;
    // The instrument and product lookups of the engines' order check.
    EngineOrderCheck::Lookups referenceLookups() const;
    // The trading day (yyyyMMdd) the engine dates an account's orders and
    // lists by: the broker's (LOCTradeProcessManager::tradingDayOf), 0 while
    // not known.
    int accountDay(const QString &tradeId) const;
};
