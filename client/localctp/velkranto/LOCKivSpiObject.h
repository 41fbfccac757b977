#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/velkranto/LOCKivTraits.h"

// Compiled once, in the source of this kind's adapter; every other source
// that holds this kind uses that copy.
extern template class LOCCTPSpi<LOCKivTraits>;

// The callback object of LOCKivCTPObject.
class LOCKivSpiObject : public LOCCTPSpi<LOCKivTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
