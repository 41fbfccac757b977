#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"

#include <QList>
#include <QString>
#include <QVector>

#include <optional>

class LOCTradeProcessManager;
class MarketInstrumentManager;

// How many lots a closing conditional order may ask of its broker when it
// fires, and with which offsets: the lots of its side the account still
// holds, less the closes already working and those on their way. A stop
// sized for a position that has since shrunk (a manual close, a trim the
// database refused, a change made while the client was off) would otherwise
// ask for more than is held, which a broker refuses whole, and the lots that
// are held would go unprotected. Where the exchange keeps today's lots apart
// from the older ones, the offset a stop was stored with says nothing of
// where its lots are now (a new trading day makes today's lots older ones,
// a plain close stands for both pools): each pool is closed with its own
// offset.
//
// The lots are those of the account's running trading unit, the books the
// broker's reports keep, not the trader data's copy, which the GUI thread
// updates later. Plain functions; any thread.
class FiringCloseBound
{
public:
    // An account's orders and positions as its trading unit keeps them.
    struct Book
    {
        QList<LOCOrderModel> orders;
        QList<LOCInvestorPositionModel> positions;
    };

    // The book of the account's running unit, its positions as the broker
    // holds them (a close whose returns say it traded counts against them
    // before its fills come: LOCAccountBook::holdingsCopy); none while it
    // is not running (the trade engine refuses the order then).
    static std::optional<Book> bookOf(LOCTradeProcessManager &engine, const QString &tradeId);
    // Whether the instrument's exchange keeps today's lots apart from the
    // older ones (CloseTodayRule); an instrument not known keeps them as one.
    static bool separatePools(const MarketInstrumentManager &instruments, const QString &instrumentId);
    // The lots a new close of the instrument may take on the closing side
    // with that offset: where the exchange keeps the pools apart, today's
    // for a close-today order and the older ones for the other closing
    // offsets, otherwise both; less the book's working closes of the same
    // pool (every closing offset counted). None for a combination, whose
    // lots the book holds in its legs.
    static std::optional<int> closable(const Book &book, const QString &instrumentId, LOCTradeDirectionType closing,
                                       LOCTradeOffsetType offset, bool separatePools);
    // One broker order of a firing: the lots it closes with that offset.
    struct Leg
    {
        LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
        int lots = 0;
    };
    // How a close of that many lots stored with that offset goes to the
    // broker now. Where the pools are apart: with the stored offset from the
    // pool it closes (poolOffset) as far as that holds closable lots, the
    // rest from the other pool with that pool's offset (otherPool: today's
    // lots with close-today, the older ones with close-yesterday). Elsewhere
    // one order with the stored offset. At most the lots closable, so fewer
    // than asked, or no leg at all, when the account holds less. None for a
    // combination.
    static std::optional<QVector<Leg>> legs(const Book &book, const QString &instrumentId,
                                            LOCTradeDirectionType closing, LOCTradeOffsetType stored, int lots,
                                            bool separatePools);
    // Where the pools are apart, the offset of the pool a stored closing
    // offset names: close-today for today's, close-yesterday for the older
    // lots (a plain close takes those there).
    static LOCTradeOffsetType poolOffset(LOCTradeOffsetType stored);
    // The offset of the other pool.
    static LOCTradeOffsetType otherPool(LOCTradeOffsetType stored);
    // A close on its way, as the book will list it: working, all its lots
    // remaining.
    static LOCOrderModel onItsWay(const QString &instrumentId, LOCTradeDirectionType closing,
                                  LOCTradeOffsetType offset, int lots, int orderRef);
};
