#pragma once

#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/OrderInputRefusal.h"

#include <QString>

#include <optional>

// What the trader entered as an order's price and volume, read the one way
// every entry reads it (the standard entry, the compact widget, the ladder
// and the orders handed to the conditional-order dialogs): the boxes' texts
// as typed, by the price and volume rules, then against the instrument and
// the day's limits. A refusal names the field, or the limit; nothing read
// falls back to an earlier value or loses its sign. Pure: the entries read
// their boxes and show the refusal.
class TypedOrderInput
{
public:
    // What the entry knows of the instrument at the click.
    struct Market
    {
        QString instrumentId;
        // The product's tick and its decimals.
        double tick = 0.0;
        int decimals = 0;
        bool combination = false;
        // Overseas instruments have no limits for the day to check.
        bool outer = false;
        // Of the instrument table; 0 limits nothing.
        int maxLimitOrderVolume = 0;
        // The limits of the day come from here.
        InstrumentQuoteModel quote;
    };

    // An entry's market from the instrument's reference data, its product's
    // tick and its quote.
    static Market marketOf(const InstrumentModel &instrument, double tick, int decimals,
                           const InstrumentQuoteModel &quote);

    struct Price
    {
        double price = 0.0;
        std::optional<OrderInputRefusal> refusal;
    };
    struct Volume
    {
        // The whole number typed (0 without one), also when it is refused,
        // so a total over it shows what was typed.
        int volume = 0;
        std::optional<OrderInputRefusal> refusal;
    };

    explicit TypedOrderInput(Market market);

    // The price box's text by the typed-price rule: on the nearest tick, or
    // refused as typed ("委托价格"). No limits: this is what the box and the
    // buttons show while it is typed.
    Price typedPrice(const QString &text) const;
    // The price an order goes out at: the typed text, or the named price the
    // quote gave (none: the side has nothing to trade at), refused when the
    // instrument cannot trade at it and outside the day's limits.
    Price orderPrice(const QString &typedText) const;
    Price orderPrice(std::optional<double> named) const;
    // The day's limits alone, for a price formed elsewhere (a ladder row, an
    // order handed to a conditional-order dialog); overseas instruments and
    // quotes without limits pass.
    std::optional<OrderInputRefusal> limitRefusal(double price) const;

    // The volume box's text by the volume rule ("委托手数").
    static Volume volume(const QString &text);
    // The same, and not above the instrument's maximum per order.
    Volume volumeWithinMaximum(const QString &text) const;

private:
    Price tradable(std::optional<double> price) const;

    Market m_market;
};
