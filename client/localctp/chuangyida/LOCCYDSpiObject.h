#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/chuangyida/LOCCYDTraits.h"

// The callback object of LOCCYDCTPObject.
class LOCCYDSpiObject : public LOCCTPSpi<LOCCYDTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
