#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/chuangyida/LOCCYDTraits.h"

// Compiled once, in the source of this kind's adapter; every other source
// that holds this kind uses that copy.
extern template class LOCCTPSpi<LOCCYDTraits>;

// The callback object of LOCCYDCTPObject.
class LOCCYDSpiObject : public LOCCTPSpi<LOCCYDTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
