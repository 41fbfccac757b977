#pragma once

#include <QString>

class InstrumentModel;
class ProductModel;

// How a price reads wherever a trader sees it: the panels, the quote lists
// and the quote panel, the chart's legends, labels and lines, the dialogs
// and the log. It takes the decimals of its instrument's tick, so 102.205
// of a 0.005 tick reads "102.205" and 3386.4 of a 0.2 tick "3386.4"; an
// average of fills lies between the ticks and keeps two decimals at least.
// Plain functions; any thread.
class PriceText
{
public:
    // Without reference data: enough for every domestic tick but the finest,
    // so that no price is cut where the instrument is unknown.
    static constexpr int kUnknownDecimals = 3;

    // The instrument's tick decides, without one its product's (a product
    // counts as known by its id), without either kUnknownDecimals.
    static int decimals(const InstrumentModel &instrument, const ProductModel &product);
    // The instrument's through the installed instrument directory, for
    // texts written where no reference record is at hand (engines, logs).
    static int decimals(const QString &instrumentId);
    // An average of fills (an open or holding average, a traded average):
    // the tick's decimals and two at least.
    static int averageDecimals(int decimals);

    // The price with that many decimals, a point whatever the locale; none
    // (below 1) as a whole number, half away from zero.
    static QString fixed(double price, int decimals);
    // The price of that instrument as its tick writes it, found through the
    // installed instrument directory; without one the shortest text that
    // reads back as the price, so that no text is cut.
    static QString of(const QString &instrumentId, double price);
};
