#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/velkranto/LOCKivTraits.h"

// The callback object of LOCKivCTPObject.
class LOCKivSpiObject : public LOCCTPSpi<LOCKivTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
