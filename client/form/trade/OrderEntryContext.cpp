/*
 * Fills the gaps in a set of managers and market calls, and looks up an instrument with its
 * product through that set. resolved() works on a copy and replaces only null managers and empty
 * functions, so members already set are kept. choiceOf() uses its managers without a null test and
 * reports a failed lookup through the refusal text.
 */
#include "form/trade/OrderEntryContext.h"

#include "form/trade/InstrumentSnapshotFetch.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QCoreApplication>

OrderEntryContext::Choice OrderEntryContext::choiceOf(const QString &instrumentId) const
{
    Choice choice;
    bool found = false;
    choice.instrument = instruments->getInstrument(instrumentId, &found);
    if (!found) {
        choice.refusal = QCoreApplication::translate("OrderEntryContext", "无法找到合约对应的基本信息");
        return choice;
    }
    // The product lookup reuses found. For OtherProductClass it is skipped and found is still true
    // from the instrument lookup, so the next condition has to test the category again.
    if (choice.instrument.category != InstrumentModel::OtherProductClass)
        choice.product = products->getProductModel(choice.instrument, &found);
    if (choice.instrument.category == InstrumentModel::OtherProductClass || !found)
        choice.refusal = QCoreApplication::translate("OrderEntryContext", "无法找到合约对应的品种信息");
    return choice;
}

OrderEntryContext OrderEntryContext::resolved() const
{
    OrderEntryContext result = *this;
    if (!result.market)
        result.market = MarketManager::instance();
    if (!result.instruments)
        result.instruments = MarketInstrumentManager::instance();
    if (!result.products)
        result.products = MarketProductManager::instance();
    if (!result.combinations)
        result.combinations = MarketCombinationManager::instance();
    if (!result.traders)
        result.traders = TraderDataManager::instance();
    if (!result.engine)
        result.engine = LOCTradeProcessManager::instance();
    // Taken after the defaults are filled in, so the two default calls below go to the caller's
    // own manager if one was given.
    MarketManager *market = result.market;
    if (!result.regist) {
        result.regist = [market](IQuoteDataListener *listener, QuoteRegistType type, bool pushSnapshotNow,
                                 const QStringList &ids, MarketManager::RegistCallback callback) {
            return market->registQuote(listener, type, pushSnapshotNow, ids, std::move(callback));
        };
    }
    if (!result.snapshot) {
        result.snapshot = [market](const QString &instrumentId) {
            // The session ids are read at each fetch, not when the context is resolved.
            return InstrumentSnapshotFetch::fetch(instrumentId, market->getSessionId(), market->getOuterSessionId());
        };
    }
    return result;
}
