#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"

#include <QString>

#include <easylogging++.h>

// The callback object of one vendor API, written once for the family; Traits
// as for LOCCTPAdapter, plus the Spi's base (the vendor's Spi class) and its
// log texts frontConnected and frontDisconnected.
//
// Threads: every callback runs on the vendor API's own thread, one at a time.
// ctpObject is cleared by the adapter only after it has detached the Spi from
// the API, so no callback sees it change.
template <class Traits>
class LOCCTPSpi : public Traits::SpiBase
{
public:
    using Adapter = LOCCTPAdapter<Traits>;

    explicit LOCCTPSpi(Adapter *adapter)
        : ctpObject(adapter)
    {
    }

    void OnFrontConnected() override
    {
        LOG(DEBUG) << QString(Traits::frontConnected);
        if (ctpObject)
            ctpObject->reqAuthenticate();
    }

    void OnFrontDisconnected(int reason) override
    {
        LOG(DEBUG) << QString(Traits::frontDisconnected).arg(reason);
        if (!ctpObject)
            return;
        ctpObject->state = Adapter::StateDisconnected;
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
            callback->onFrontDisconnected(ctpObject, reason);
        // A session does not survive a reconnection: nothing more for us.
        ctpObject->api->RegisterSpi(nullptr);
    }

    Adapter *ctpObject;
};
