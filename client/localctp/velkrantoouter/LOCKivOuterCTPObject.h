#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/velkrantoouter/LOCKivOuterSpiObject.h"
#include "localctp/velkrantoouter/LOCKivOuterTraits.h"

// Compiled once, in this kind's source; every other source that holds this
// kind uses that copy.
extern template class LOCCTPAdapter<LOCKivOuterTraits>;

// Broker adapter for the maker's overseas trader API (current header
// generation); kind 7, server category "VKTOUT". Logs each request that was
// sent with its fixed text.
class LOCKivOuterCTPObject : public LOCCTPAdapter<LOCKivOuterTraits>
{
public:
    explicit LOCKivOuterCTPObject(LOCTraderCallbackBase *callback);
    ~LOCKivOuterCTPObject() override;
};
