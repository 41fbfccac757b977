#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/wenhua/LOCWenHuaSpiObject.h"
#include "localctp/wenhua/LOCWenHuaTraits.h"

// Compiled once, in this kind's source; every other source that holds this
// kind uses that copy.
extern template class LOCCTPAdapter<LOCWenHuaTraits>;

// Broker adapter for the WH (文华) trader API; kind 6, server category "WH".
// Records of the 81-character instrument generation.
class LOCWenHuaCTPObject : public LOCCTPAdapter<LOCWenHuaTraits>
{
public:
    explicit LOCWenHuaCTPObject(LOCTraderCallbackBase *callback);
    ~LOCWenHuaCTPObject() override;
};
