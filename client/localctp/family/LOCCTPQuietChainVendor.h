#pragma once

#include "localctp/family/LOCCTPVendorTexts.h"

// What the vendors whose login chain waits for a quiet moment (QS, RH) have
// in common: the chain's two quiet waits and the slower post-login pacing,
// a refused login reported without the broker's ErrorID, a confirmation
// answer that needs no record, limit prices rounded to 3 decimals, no line
// before the login request or before a new fill. Their traits inherit it
// and add their records and remaining differences.
template <const char *Vendor>
struct LOCCTPQuietChainVendor : LOCCTPVendorTexts<Vendor>
{
    static constexpr bool instrumentIdWithExchange = false;
    static constexpr bool queriesInstruments = false;
    static constexpr bool logsLoginOnInvestor = true;
    static constexpr bool logsRequestValues = true;
    static constexpr bool loginRefusalCarriesErrorId = false;
    static constexpr bool confirmNeedsRecord = false;
    static constexpr bool logsFillValid = false;
    static constexpr bool logsLoginRequestLine = false;
    static constexpr bool roundsLimitPrice = true;
    static constexpr const char *loggingInTradeRecordName = "CThostFtdcTradeFieldVKT";
    static constexpr int chainQuietMs = 1200;
    static constexpr int quietMs = 1200;
    static constexpr int orderInsertInterval = 300;
    static constexpr int queryInterval = 1200;
};
