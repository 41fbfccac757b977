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
// (margin) and per instrument (commission), and only as `asks` allows, the
// one rule of every order-entry widget that asks a broker for rates.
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
        // An account of the overseas market.
        bool outer = false;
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

    // Whether a broker lists the instrument at all: a continuous contract
    // ("888", the market server's series that follows the product's main
    // month) and an instrument of no product class the broker knows (an
    // index) are the market server's own, and a rate query for one comes
    // back as "找不到合约".
    static bool brokerLists(const InstrumentModel &instrument);
    // Whether an account is asked the instrument's rates at all: logged in
    // and ready, of the instrument's market (a domestic broker knows no
    // overseas contract), and the instrument one its broker lists.
    static bool asks(const InstrumentModel &instrument, bool accountNormal, bool accountOuter);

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
