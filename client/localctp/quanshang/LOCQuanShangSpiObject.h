#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/quanshang/LOCQuanShangTraits.h"

// Compiled once, in the source of this kind's adapter; every other source
// that holds this kind uses that copy.
extern template class LOCCTPSpi<LOCQuanShangTraits>;

// The callback object of LOCQuanShangCTPObject.
class LOCQuanShangSpiObject : public LOCCTPSpi<LOCQuanShangTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;
};
