#pragma once

#include "model/InstrumentModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"

#include <QString>

class MarketProductManager;
class TraderDataManager;

// The checks an engine's order must pass before it is sent: the account (found,
// status 5, settlement confirmed, order-count limits, duplicate guard) and
// the product's trading phase. Shared by the price- and time-conditional
// engines; each refusal is logged at INFO with the text the engine's users
// know. The account checks read TraderDataManager only through its
// thread-safe operations, so any engine thread may call them.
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
    };

    // True when the account may send the order. The count-limit and
    // duplicate checks have the side effects of TraderDataManager's own
    // operations (notifications, the duplicate record).
    static bool accountAllows(TraderDataManager &traders, const Order &order);

    // True when the instrument's product is trading. engineName ("价格条件单",
    // "时间条件单") names the engine in the refusal texts.
    static bool productAllows(const MarketProductManager &products, const InstrumentModel &instrument,
                              const QString &engineName);

    // The product an instrument is named by in the texts: the underlying's
    // for an option.
    static QString productNameOf(const InstrumentModel &instrument);
};
