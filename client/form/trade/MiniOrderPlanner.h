#pragma once

#include "form/trade/MarginQueryEntry.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The decisions of the compact order widget of the chart windows: the price
// of each price type, the checks of a click, the orders of a close-all and
// the contracts an account's funds can open. Reads no manager or widget.
class MiniOrderPlanner
{
public:
    using PositionDetail = TraderDataManagerTypes::AccountPositionDataDetail;

    // The absent price; a side priced so is skipped.
    static constexpr double kNoPrice = 1e8;
    static constexpr int kMarketPriceIndex = 4;

    // The price types in the combo box's order.
    static QStringList priceTypeTexts();
    // A price typed by the user rather than one of the price types.
    static bool isTypedPrice(const QString &text);

    // The price of a side for the combo box's index and text; a typed price
    // on the instrument's tick as TypedOrderInput reads it (none when it is
    // refused).
    static double orderPrice(int index, const QString &text, bool buy, const InstrumentQuoteModel &quote,
                             const InstrumentModel &instrument);

    // The chart's instrument has its first quote.
    static bool ready(const InstrumentModel &instrument, const InstrumentQuoteModel &quote);

    struct CloseRow
    {
        LOCTradeDirectionType direction = LOCTradeDirectionType_Sell;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
        int volume = 0;
        double price = kNoPrice;
    };

    // The orders that close an account's positions; SHFE and INE close
    // today's and older contracts separately.
    static QList<CloseRow> closeAllRows(const QString &exchange, const PositionDetail &position, double buyPrice,
                                        double sellPrice);

    // The Yes/No question of one order.
    static QString confirmText(const QString &accountName, const QString &instrumentId,
                               LOCTradeDirectionType direction, LOCTradeOffsetType offset, int volume,
                               const QString &priceText);

    // Contracts the funds open at the answered margin ratios; empty when the
    // margin per contract is not above 0 (nothing can be said then).
    static std::optional<int> openableContracts(double available, const MarginQueryEntry &entry, int volumeMultiple,
                                                double price, LOCTradeDirectionType direction);
};
