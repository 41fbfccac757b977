#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/wenhua/LOCWenHuaTraits.h"

// Compiled once, in the source of this kind's adapter; every other source
// that holds this kind uses that copy.
extern template class LOCCTPSpi<LOCWenHuaTraits>;

// The callback object of LOCWenHuaCTPObject.
class LOCWenHuaSpiObject : public LOCCTPSpi<LOCWenHuaTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
