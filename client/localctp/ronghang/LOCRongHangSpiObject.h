#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/ronghang/LOCRongHangTraits.h"

// Compiled once, in the source of this kind's adapter; every other source
// that holds this kind uses that copy.
extern template class LOCCTPSpi<LOCRongHangTraits>;

// The callback object of LOCRongHangCTPObject.
class LOCRongHangSpiObject : public LOCCTPSpi<LOCRongHangTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
