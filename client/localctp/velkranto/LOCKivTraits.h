#pragma once

#include "localctp/api/velkranto/ThostFtdcTraderApi.h"
#include "localctp/velkranto/LOCVelkrantoTexts.h"

class LOCKivSpiObject;

// Vendor values of the adapter for the maker's domestic trader API (earlier
// header generation, records with the suffix VKT).
struct LOCKivTraits : LOCVelkrantoTexts
{
    using Api = velkranto::CThostFtdcTraderApi;
    using SpiBase = velkranto::CThostFtdcTraderSpiVKT;
    using Spi = LOCKivSpiObject;
    using Factory = velkranto::CreateFtdcTraderApiFunc;
    static constexpr velkranto::THOST_TE_RESUME_TYPE resumeType = velkranto::THOST_TERT_RESUME;
    static constexpr const char *vendorFolder = "velkranto";
    static constexpr bool logsRequestValues = true;
};
