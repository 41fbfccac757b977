#pragma once

#include "localctp/family/LOCCTPVendorTexts.h"

inline constexpr char kVelkrantoVendorName[] = "Velkranto";

// The log texts and pacing both adapters of the maker's APIs (overseas and
// domestic) share; their traits take them over.
struct LOCVelkrantoTexts : LOCCTPVendorTexts<kVelkrantoVendorName>
{
    static constexpr const char *flowFolder = "KIVDIR";
    static constexpr bool loginRefusalCarriesErrorId = true;
    static constexpr int quietMs = 500;
    static constexpr int orderInsertInterval = 50;
    static constexpr int queryInterval = 100;
};
