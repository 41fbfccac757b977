#pragma once

#include "localctp/family/LOCCTPSpi.h"
#include "localctp/velkrantoouter/LOCKivOuterTraits.h"

// Compiled once, in the source of this kind's adapter; every other source
// that holds this kind uses that copy.
extern template class LOCCTPSpi<LOCKivOuterTraits>;

// The callback object of LOCKivOuterCTPObject. The overseas API alone answers
// the instrument query, which carries each instrument's currency and rate.
class LOCKivOuterSpiObject : public LOCCTPSpi<LOCKivOuterTraits>
{
public:
    using LOCCTPSpi::LOCCTPSpi;

    void OnRspQryInstrument(velkrantoouter::CThostFtdcInstrumentField *record,
                            velkrantoouter::CThostFtdcRspInfoField *info, int requestId,
                            bool isLast) override;
};
