#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/velkrantoouter/LOCKivOuterTraits.h"

// The callback object of LOCKivOuterCTPObject.
class LOCKivOuterSpiObject : public LOCCTPSpi<LOCKivOuterTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
