#pragma once

#include "manager/market/QuoteRegistType.h"

#include <QString>
#include <QStringList>

#include <functional>

class IQuoteDataListener;
class MarketMessageBase;

// What a trading unit reaches beyond the trade engine, handed to it by its
// manager (LOCTradeProcessManager::unitOutside) when it is made and to each
// part only what that part uses: the user's log view, and the market-data
// side the valuation registers quotes with and fetches snapshots from. The
// process's own look up the log and the market-data manager at each call,
// as the exit's teardown may have ended either before a unit's last words.
//
// Threads: any; each function is the callee's to make safe.
struct LOCUnitOutside
{
    // A line of the user's log view at a LogLevel.
    using UserLog = std::function<void(int level, const QString &text)>;

    struct Market
    {
        // The market-data connection's status (MarketManagerStatus).
        std::function<int()> status;
        // The session snapshots are fetched with: the overseas server's with
        // outer, else the domestic one's.
        std::function<int(bool outer)> sessionId;
        // MarketManager::registQuote.
        std::function<bool(IQuoteDataListener *listener, QuoteRegistType type, bool pushSnapshotNow,
                           const QStringList &ids, std::function<void(MarketMessageBase *)> callback)>
            registQuote;
    };

    UserLog userLog;
    Market market;
};
