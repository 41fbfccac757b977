#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/ronghang/LOCRongHangTraits.h"

// The callback object of LOCRongHangCTPObject.
class LOCRongHangSpiObject : public LOCCTPSpi<LOCRongHangTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
