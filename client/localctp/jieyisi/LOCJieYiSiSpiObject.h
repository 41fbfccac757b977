#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/jieyisi/LOCJieYiSiTraits.h"

// The callback object of LOCJieYiSiCTPObject.
class LOCJieYiSiSpiObject : public LOCCTPSpi<LOCJieYiSiTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
