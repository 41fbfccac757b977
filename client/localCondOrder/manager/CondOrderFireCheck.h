#pragma once

#include "model/InstrumentModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"

#include <QString>

#include <optional>

class MarketProductManager;
class TraderDataManager;

// The checks an engine's order must pass before it is sent: the account (found,
// status 5, settlement confirmed, order-count limits, duplicate guard) and
// the product's trading phase, with the refusal texts the engines' users
// know. Shared by the price- and time-conditional engines. The account
// checks read TraderDataManager only through its thread-safe operations, so
// any engine thread may call them.
class CondOrderFireCheck
{
public:
    struct Order {
        QString accountId;
        QString accountName;
        QString instrumentId;
        LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
        double price = 0.0;
        int volume = 0;

        // A conditional order (LocalPriceCondOrderModel,
        // LocalTimeCondOrderModel) at its stored price, the one the
        // duplicate guard keys it by.
        template <class Record>
        static Order of(const Record &record)
        {
            return {record.accountId, record.accountName, record.instrumentId, record.direction,
                    record.offset,    record.orderPrice,  record.orderCount};
        }
    };

    // None when the account may send the order, else why not. The
    // count-limit and duplicate checks have the side effects of
    // TraderDataManager's own operations (notifications, the duplicate
    // record), so they come last.
    static std::optional<QString> accountRefusal(TraderDataManager &traders, const Order &order);
    // None when the instrument's product is trading, else why not; an empty
    // text for a trading phase without a text of its own. engineName
    // ("价格条件单", "时间条件单") names the engine in the texts.
    static std::optional<QString> productRefusal(const MarketProductManager &products,
                                                 const InstrumentModel &instrument, const QString &engineName);

    // "品种 rb 暂停交易（中间休息）": the phase of the instrument's product when it
    // is found and in a phase but trading that has a text; empty otherwise.
    static QString closedPhase(const MarketProductManager &products, const InstrumentModel &instrument);

    // The same, with each refusal that has a text logged at INFO.
    static bool accountAllows(TraderDataManager &traders, const Order &order);
    static bool productAllows(const MarketProductManager &products, const InstrumentModel &instrument,
                              const QString &engineName);
    // Whether the instrument's product is in its trading phase, read as the
    // firing check reads it; a product not found is not trading.
    static bool productTrading(const MarketProductManager &products, const InstrumentModel &instrument);

    // The product an instrument is named by in the texts: the underlying's
    // for an option.
    static QString productNameOf(const InstrumentModel &instrument);
    // The tick of the instrument's product, which the over price ('4')
    // adds; 0 (logged) when the product is not found.
    static float productTick(const MarketProductManager &products, const InstrumentModel &instrument);
};
