#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/wenhua/LOCWenHuaTraits.h"

// The callback object of LOCWenHuaCTPObject.
class LOCWenHuaSpiObject : public LOCCTPSpi<LOCWenHuaTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
