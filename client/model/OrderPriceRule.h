#pragma once

#include "model/OrderInputRefusal.h"

#include <QString>

#include <optional>

// The price rules every order path shares for an entered price: a typed
// price is refused rather than changed when it is empty, no number, not
// above 0 or beyond what a price can be (1e8, the quotes' absent mark), and
// put on the tick by PriceTickRule otherwise; a price outside
// the day's limits is refused with the limit, since no exchange takes it.
class OrderPriceRule
{
public:
    // A typed price: the price put on the tick, or the refusal naming the
    // field. A price that goes to 0 on the tick is refused like 0; a spread
    // (a combination's price) may be 0 or below.
    struct Typed
    {
        double price = 0.0;
        std::optional<OrderInputRefusal> refusal;
    };
    static Typed typedPrice(const QString &text, double tick, bool spread = false);
    // A price typed into a field of its own name (a trigger price "触发价格",
    // a stop price "止损价"), refused in that name like an order price. A
    // field where 0 stands for "none" (zeroIsNone) takes 0 or an empty box
    // as none, never a price below it.
    static Typed typedFieldPrice(const QString &field, const QString &text, double tick, bool zeroIsNone = false);

    // The refusal of a price above the upper or below the lower limit,
    // figured to half a tick (the quote's limits are single precision). A
    // limit that is absent (not in (0, 1e8)) is not checked. The limit is
    // shown with the price's decimals.
    static std::optional<OrderInputRefusal> limitRefusal(double price, double lowerLimit, double upperLimit,
                                                         double tick, int decimals);
};
