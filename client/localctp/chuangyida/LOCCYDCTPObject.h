#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/chuangyida/LOCCYDSpiObject.h"
#include "localctp/chuangyida/LOCCYDTraits.h"

// Compiled once, in this kind's source; every other source that holds this
// kind uses that copy.
extern template class LOCCTPAdapter<LOCCYDTraits>;

// Broker adapter for the CYD (创易达) trader API; kind 5, server category "CYD". Records of the
// 81-character instrument generation.
class LOCCYDCTPObject : public LOCCTPAdapter<LOCCYDTraits>
{
public:
    explicit LOCCYDCTPObject(LOCTraderCallbackBase *callback);
    ~LOCCYDCTPObject() override;
};
