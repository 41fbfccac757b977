#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/velkranto/LOCKivTraits.h"

extern template class LOCCTPSpi<LOCKivTraits>;

// The callback object of LOCKivCTPObject.
class LOCKivSpiObject : public LOCCTPSpi<LOCKivTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
