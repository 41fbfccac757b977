#pragma once

#include <QString>

// The instrument reference data as the utilities below the market-data
// manager see it. The market-data manager installs its directory once the
// instrument map exists; until then every lookup finds nothing. Lookups may
// come from any thread; the installed directory guards its own data.
class InstrumentDirectory
{
public:
    enum Category {
        CategoryFutures = 0,
        CategoryOption = 1,
        CategoryCombination = 2,
        CategoryContinuousMain = 3,
        CategoryOther = 4,
    };

    // What the utilities read of an instrument; an empty instrumentID means
    // the instrument is unknown.
    struct Entry
    {
        QString instrumentID;
        QString productID;
        int category = CategoryFutures;
        // The decimals of the instrument's tick; -1 when it has no tick.
        int tickDecimals = -1;
    };

    virtual ~InstrumentDirectory() = default;

    // The instrument of that id, or an empty entry.
    virtual Entry findInstrument(const QString &instrumentID) const = 0;

    // The installed directory must outlive every lookup; nullptr uninstalls.
    static void install(const InstrumentDirectory *directory);
    static const InstrumentDirectory *installed();
    // Looks the id up in the installed directory; empty entry when none is.
    static Entry lookup(const QString &instrumentID);
};
