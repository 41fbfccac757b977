#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/jieyisi/LOCJieYiSiSpiObject.h"
#include "localctp/jieyisi/LOCJieYiSiTraits.h"

// Compiled once, in this kind's source; every other source that holds this
// kind uses that copy.
extern template class LOCCTPAdapter<LOCJieYiSiTraits>;

// Broker adapter for the JYS (杰宜斯) trader API; kind 4, server category "JYS". Records of the
// 31-character instrument generation, whose login record holds 15
// characters of the client IP address.
class LOCJieYiSiCTPObject : public LOCCTPAdapter<LOCJieYiSiTraits>
{
public:
    explicit LOCJieYiSiCTPObject(LOCTraderCallbackBase *callback);
    ~LOCJieYiSiCTPObject() override;
};
