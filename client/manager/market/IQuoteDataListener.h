#pragma once

#include "model/InstrumentDealDetailModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/sinalKlineData.h"

// What a view or engine implements to receive the quotes it registered for
// with MarketManager (known there as MarketManager::IQuoteDataListener).
//
// Live pushes arrive on the market-data manager's thread; the stored quotes
// handed over by a registration call or by notifyQuoteSnapshot arrive on the
// calling thread. Implementers therefore accept calls from any thread and
// forward to their own thread (a queued signal) whatever touches widgets.
//
// The manager never owns a listener: a listener deregisters from every
// instrument before it is destroyed, and a deregistration returns only once
// the calls it could still receive from those instruments on other threads
// have returned. The manager calls listeners without any of its locks held,
// so a listener may register or deregister from inside a call.
//
// All listeners of one push share one quote: a listener that keeps it beyond
// the call copies it.
class IQuoteDataListener
{
public:
    virtual void onSimpleQuotePushed(const InstrumentQuoteModel &quote) = 0;
    // Only listeners of the full kind receive K-line bars and deal details.
    virtual void onKLinePushed(sinalKlineData bar) { Q_UNUSED(bar) }
    virtual void onDealDetailPushed(InstrumentDealDetailModel deal) { Q_UNUSED(deal) }

protected:
    // Never deleted through this interface.
    ~IQuoteDataListener() = default;
};
