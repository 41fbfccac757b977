#pragma once

#include "form/trade/CommissionRateCacheItem.h"
#include "form/trade/MarginRateCacheItem.h"
#include "model/InstrumentModel.h"
#include "model/LOCInstrumentCommissionRateModel.h"
#include "model/LOCInstrumentMarginRateModel.h"
#include "model/LOCTradeHedgeType.h"

#include <QList>
#include <QPair>
#include <QString>

// Which margin and commission rates the standard order entry still has to
// ask the brokers for, and how an answer fills its cache entry. The entry
// asks on every quote, so the step is a plain function of the selected
// accounts and the two caches: each account is asked once per product
// (margin) and per instrument (commission), and only while it is logged in.
class RateRequestPlanner
{
public:
    // A selected account as the step sees it.
    struct Account
    {
        QString key;
        // Logged in and ready: only such an account is asked.
        bool normal = false;
        // Currency and rate of the account for the instrument.
        QPair<QString, double> exchangeRate{QString(), 1.0};
    };

    struct Plan
    {
        // New cache entries, in account order; each is asked for once.
        QList<MarginRateCacheItem> margins;
        QList<CommissionRateCacheItem> commissions;
        // A ready account's entry was there already, so the estimates can
        // be shown from the caches now.
        bool marginKnown = false;
        bool commissionKnown = false;
    };

    // The speculation flag the entry asks margins under.
    static constexpr LOCTradeHedgeType kHedge = LOCTradeHedgeType_Speculation;

    static Plan plan(const InstrumentModel &instrument, const QList<Account> &accounts,
                     const QList<MarginRateCacheItem> &margins, const QList<CommissionRateCacheItem> &commissions);

    // A broker's answer to the entry asked for (null rate: the query failed).
    // True when the entry took the rates, so the estimates are refreshed;
    // false for a failure or when the entry is gone (the cache emptied).
    static bool applyMargin(QList<MarginRateCacheItem> &cache, const QString &key, const QString &productId,
                            const LOCInstrumentMarginRateModel *rate);
    static bool applyCommission(QList<CommissionRateCacheItem> &cache, const QString &key,
                                const QString &instrumentId, const LOCInstrumentCommissionRateModel *rate);
};
