#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/ronghang/LOCRongHangSpiObject.h"
#include "localctp/ronghang/LOCRongHangTraits.h"

// Compiled once, in this kind's source; every other source that holds this
// kind uses that copy.
extern template class LOCCTPAdapter<LOCRongHangTraits>;

// Broker adapter for the RH (融航) trader API; kind 3, server category "RH".
class LOCRongHangCTPObject : public LOCCTPAdapter<LOCRongHangTraits>
{
public:
    explicit LOCRongHangCTPObject(LOCTraderCallbackBase *callback);
    ~LOCRongHangCTPObject() override;
};
