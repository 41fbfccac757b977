#pragma once

#include "form/trade/OrderEntryContext.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/OrderEntryRateCache.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/ProductModel.h"

#include <QCoreApplication>
#include <QList>

#include <functional>
#include <optional>

class OrderEntryAccounts;
class QLabel;

// What the standard order entry tells about its accounts: the contracts an
// entered volume makes over them ("共%1手"), the most they can open at each
// order button's price, close and reverse ("<=%1"), and the margin and
// commission of the entered volume from the brokers' rates, which it asks
// for as RateRequestPlanner plans and keeps (OrderEntryRateCache). The
// rules are OrderEntryPlanner's; this part reads the accounts and writes the
// captions. GUI thread: the trade engine calls the rate answers back there.
class OrderEntryEstimates
{
    Q_DECLARE_TR_FUNCTIONS(OrderEntryEstimates)

public:
    // The captions it writes, and the two order buttons' prices it reads;
    // the entry's form owns them.
    struct Labels
    {
        QLabel *volumeTotal = nullptr;
        QLabel *buyOpenMax = nullptr;
        QLabel *sellOpenMax = nullptr;
        QLabel *longCloseMax = nullptr;
        QLabel *shortCloseMax = nullptr;
        QLabel *longBackhandMax = nullptr;
        QLabel *shortBackhandMax = nullptr;
        QLabel *margin = nullptr;
        QLabel *marginCaption = nullptr;
        QLabel *commission = nullptr;
        QLabel *commissionCaption = nullptr;
        QLabel *currency = nullptr;
        const QLabel *buyPrice = nullptr;
        const QLabel *sellPrice = nullptr;
    };

    // What the entry is on now.
    struct Entry
    {
        InstrumentModel instrument;
        ProductModel product;
        InstrumentQuoteModel quote;
        // The volume box's whole number as typed (0 without one).
        int volume = 0;
    };

    OrderEntryEstimates(const OrderEntryContext &context, const OrderEntryAccounts &accounts, const Labels &labels,
                        std::function<Entry()> entry);

    void refreshVolumeTotal();
    // The close and reverse maxima of the instrument; nothing without one.
    std::optional<OrderEntryPlanner::ClosableVolumes> refreshCloseMaxima();
    // Asks the brokers for the rates the estimates still lack and shows what
    // is known; on every quote and account change.
    void refreshRequests();
    void refreshMargin();
    void refreshCommission();
    // Most contracts the accounts can open; -1 when none can tell.
    int openMaximum(const QString &instrumentId, double price, LOCTradeHedgeType hedge,
                    LOCTradeDirectionType direction) const;
    // Forgets the margins: they are asked again on the next quote.
    void clearMargins();

    const QList<MarginRateCacheItem> &margins() const { return m_rates.margins(); }
    const QList<CommissionRateCacheItem> &commissions() const { return m_rates.commissions(); }

private:
    void refreshOpenMaxima();
    // The labels with nothing to tell: no account is ticked.
    void showNoAccount();

    const OrderEntryContext m_context;
    const OrderEntryAccounts &m_accounts;
    const Labels m_labels;
    const std::function<Entry()> m_entry;
    OrderEntryRateCache m_rates;
};
