#pragma once

#include "manager/market/MarketManager.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/ProductModel.h"

#include <QString>

#include <functional>
#include <optional>

class LOCTradeProcessManager;
class MarketCombinationManager;
class MarketInstrumentManager;
class MarketProductManager;
class TraderDataManager;

// The managers an order-entry widget reads and the two blocking market calls
// it makes (on pool threads). The client leaves everything null and gets the
// process-wide managers and the market HTTP API; tests put in their own.
class OrderEntryContext
{
public:
    using Regist = std::function<bool(IQuoteDataListener *listener, QuoteRegistType type, bool pushSnapshotNow,
                                      const QStringList &ids, MarketManager::RegistCallback callback)>;
    using Snapshot = std::function<std::optional<InstrumentQuoteModel>(const QString &instrumentId)>;

    // An instrument an entry window switches to, with its product.
    struct Choice
    {
        InstrumentModel instrument;
        ProductModel product;
        // What the window tells the trader when either is unknown (an
        // instrument of no product class has no product); empty otherwise.
        QString refusal;
    };

    // The process-wide managers and calls for every member left empty.
    OrderEntryContext resolved() const;

    // Looks the instrument and its product up in the reference data; call on
    // a resolved context.
    Choice choiceOf(const QString &instrumentId) const;

    MarketManager *market = nullptr;
    MarketInstrumentManager *instruments = nullptr;
    MarketProductManager *products = nullptr;
    MarketCombinationManager *combinations = nullptr;
    TraderDataManager *traders = nullptr;
    LOCTradeProcessManager *engine = nullptr;
    // MarketManager::registQuote of `market`.
    Regist regist;
    // InstrumentSnapshotFetch with `market`'s sessions.
    Snapshot snapshot;
};
