#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/quanshang/LOCQuanShangTraits.h"

// The callback object of LOCQuanShangCTPObject.
class LOCQuanShangSpiObject : public LOCCTPSpi<LOCQuanShangTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
