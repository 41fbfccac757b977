#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/velkranto/LOCKivSpiObject.h"
#include "localctp/velkranto/LOCKivTraits.h"

// Compiled once, in this kind's source; every other source that holds this
// kind uses that copy.
extern template class LOCCTPAdapter<LOCKivTraits>;

// Broker adapter for the maker's domestic trader API (earlier header
// generation, records with the suffix VKT); kind 1, server categories "VKT"
// and "VKTSIM". Logs each request that was sent with its name and values.
class LOCKivCTPObject : public LOCCTPAdapter<LOCKivTraits>
{
public:
    explicit LOCKivCTPObject(LOCTraderCallbackBase *callback);
    ~LOCKivCTPObject() override;
};
