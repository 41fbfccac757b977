#pragma once

#include "model/InstrumentModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/ProductModel.h"
#include "model/TraderData.h"

#include <QString>

#include <functional>
#include <optional>

class TraderDataManager;

// The checks an order of the roll-over, grid and strategy engines passes
// before it is sent, one rule for the three of them, in this order: the
// instrument is known; the account is known (and carries the login name the
// engine knows it by, when one is given), logged in (status 5) and its
// statement confirmed; the instrument's product (the underlying's for an
// option) is known and trading; the order can be priced (the price it
// leaves at is put on the instrument's tick, TickPrice); the account's
// order-count limits allow it; the duplicate guard does not refuse it (nor
// record it, when it replaces an order of the engine's that ended). The
// first check that fails is the verdict; each engine words and handles it in
// its own way.
//
// Threads: any. The account is read through the trader data's copies; the
// count-limit and duplicate checks have the side effects of the trader
// data's own operations (the duplicate guard records the order).
class EngineOrderCheck
{
public:
    enum Refusal {
        Allowed,
        UnknownInstrument,
        UnknownAccount,
        AccountNameMismatch,
        AccountOffline,
        SettlementUnconfirmed,
        UnknownProduct,
        ProductNotTrading,
        NoPrice,
        OrderForbidden,
        Duplicate,
    };

    // How the engine finds reference data; a lookup gives nothing for an
    // unknown instrument or product.
    struct Lookups
    {
        std::function<std::optional<InstrumentModel>(const QString &instrumentId)> instrument;
        std::function<std::optional<ProductModel>(const InstrumentModel &instrument)> product;
    };

    struct Order
    {
        QString accountKey;
        // Checked against the account's login name when not empty.
        QString accountName;
        QString instrumentId;
        LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
        int volume = 0;
        // The engine knows the statement's state is not told yet (a login
        // in progress): counts as unconfirmed.
        bool confirmationPending = false;
        // The order takes the place of one of the engine's own whose end it
        // saw (its cancel confirmed): the duplicate guard does not judge it.
        bool replacing = false;
    };

    // Prices the order once the instrument and its product passed; nothing,
    // or a number no price can be, refuses it with NoPrice.
    using Pricing = std::function<std::optional<double>(const InstrumentModel &instrument)>;

    struct Verdict
    {
        Refusal refusal = Allowed;
        InstrumentModel instrument;
        // The account's copy, once it was found.
        std::optional<TraderData> account;
        // The product id the texts name (the underlying's for an option).
        QString productName;
        double price = 0.0;
        // A duplicate: when the order it repeats was tested (milliseconds
        // since the epoch).
        qint64 repeatedSince = 0;

        bool allowed() const { return refusal == Allowed; }
    };

    static Verdict check(TraderDataManager &traders, const Lookups &lookups, const Order &order,
                         const Pricing &pricing);

    // The words of the conditional-order engines for a refusal: the plain
    // texts of the account and product checks, and for the pricing, the
    // count limits and the duplicate guard the same preceded by the engine's
    // label (such as "网格单:"). accountName names the account in them.
    static QString refusalText(const Verdict &verdict, const Order &order, const QString &accountName,
                               const QString &label);

    // The product an instrument is named by: the underlying's for an option.
    static QString productNameOf(const InstrumentModel &instrument);
};
