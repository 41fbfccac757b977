#pragma once

#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInstrumentCommissionRateModel.h"
#include "model/LOCInstrumentMarginRateModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The decisions of the order-entry widgets as pure functions of the entered
// values, copies of the accounts' data, the instrument's reference data and
// its quote: which prices an order would carry, how many contracts the
// selected accounts make, what can be closed or opened and what it costs.
// The widgets gather the inputs and show the results; nothing here reads a
// manager, a clock or a widget, so each rule is tested over tables.
class OrderEntryPlanner
{
public:
    // The price types of the order-entry widgets ("排队价" .. "超价"), then
    // the typed price.
    enum PriceType : int {
        QueuePrice = 0,
        CounterPrice = 1,
        MarketPrice = 2,
        LastPrice = 3,
        OverPrice = 4,
        TypedPrice = 5,
    };

    // The prices a buy and a sell would be sent at.
    struct OrderPrices
    {
        double buy = InstrumentQuoteModel::absentPrice;
        double sell = InstrumentQuoteModel::absentPrice;
    };

    // Contracts the selected accounts can close on each side; -1 when no
    // account can tell.
    struct ClosableVolumes
    {
        int longVolume = 0;
        int shortVolume = 0;
    };

    // One selected account's position in an instrument, as the trader data
    // reports it (found false: no data for the account).
    using PositionInfo = QPair<TraderDataManagerTypes::AccountPositionDataDetail, bool>;

    // What one account brings to the open maximum: its available funds, its
    // exchange rate for the instrument and its loaded margin rates.
    struct OpenCapacity
    {
        double available = 0.0;
        double exchangeRate = 1.0;
        LOCInstrumentMarginRateModel rate;
    };

    // Prices at or above this are absent.
    static bool isAbsentPrice(double price);
    // A price a single instrument can trade at: [0.0001, 1e8).
    static bool isPresentPrice(double price);

    // The two order prices of a price type; nothing for the typed price,
    // which keeps what the labels show. An over-price of an absent side
    // stays absent.
    static std::optional<OrderPrices> orderPrices(int priceType, const InstrumentQuoteModel &quote, double tick);

    // Display text of a quote price with the product's tick decimals: a
    // combination shows an absent price as "0" (an absent limit as "—") and
    // its negative prices; a single instrument shows "-" outside
    // [0.0001, 1e8).
    static QString priceText(double price, int decimals, bool combination, bool limit = false);

    // Total contracts of an entered volume over the selected accounts, each
    // its share at the ratio the entry applies to it (effectiveRatio).
    static int totalVolume(int volume, const QList<double> &effectiveRatios);

    // Sums over the logged-in selected accounts' positions (long today plus
    // yesterday, short likewise); accounts without data add nothing.
    static ClosableVolumes closableVolumes(const QList<PositionInfo> &positions);
    // A combination closes as many as both legs allow: from the first account
    // with data for both legs, long = min(leg 1 long, leg 2 short) and short =
    // min(leg 1 short, leg 2 long), at least 0; -1 on both sides without one.
    static ClosableVolumes combinationClosableVolumes(const QList<QPair<PositionInfo, PositionInfo>> &legs);

    // Most contracts the accounts can open at the price on the side: per
    // account int(available / (margin per contract x exchange rate)) with the
    // margin per contract max(multiple x price x ratio by money, ratio by
    // volume) of the side. An account whose margin per contract or exchange
    // rate is not positive cannot tell and is left out; one with no funds
    // adds 0. -1 when no account could tell.
    static int openMaximum(int volumeMultiple, double price, LOCTradeDirectionType direction,
                           const QList<OpenCapacity> &accounts);

    // Margin of `volume` contracts at the last price with long rates:
    // max(v x price x multiple x ratio by money, v x ratio by volume); the
    // product of volume, price and multiple is formed in single precision.
    static double marginEstimate(int volume, float lastPrice, int volumeMultiple,
                                 const LOCInstrumentMarginRateModel &rate);
    // Likewise with the open commission ratios.
    static double commissionEstimate(int volume, float lastPrice, int volumeMultiple,
                                     const LOCInstrumentCommissionRateModel &rate);

    // A quote counts for the current instrument when it carries its id and
    // its last price is present, or the instrument is a combination.
    static bool quoteCounts(const InstrumentModel &current, const InstrumentQuoteModel &quote);

    // The number after the first "=" of a "<=%1" caption; nothing when it is
    // no number ("<=—").
    static std::optional<int> captionVolume(const QString &caption);
};
