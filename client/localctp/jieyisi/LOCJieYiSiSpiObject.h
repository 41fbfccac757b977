#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/jieyisi/LOCJieYiSiTraits.h"

// Compiled once, in the source of this kind's adapter; every other source
// that holds this kind uses that copy.
extern template class LOCCTPSpi<LOCJieYiSiTraits>;

// The callback object of LOCJieYiSiCTPObject.
class LOCJieYiSiSpiObject : public LOCCTPSpi<LOCJieYiSiTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
