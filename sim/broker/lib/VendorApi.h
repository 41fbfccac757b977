#pragma once

// Selects the vendor header generation this build of the library implements.
// The build passes VK_BROKER_VENDOR (the vendor's folder and namespace under
// client/localctp/api) and VK_BROKER_VENDOR_SPI (its Spi class name); the
// records of every call and the error record are deduced from the vendor's
// own declarations.

#define VK_BROKER_STRINGIFY2(x) #x
#define VK_BROKER_STRINGIFY(x) VK_BROKER_STRINGIFY2(x)
#include VK_BROKER_STRINGIFY(localctp/api/VK_BROKER_VENDOR/ThostFtdcTraderApi.h)

namespace vendor = VK_BROKER_VENDOR;
using VendorApi = vendor::CThostFtdcTraderApi;
using VendorSpi = vendor::VK_BROKER_VENDOR_SPI;

// The error record of the answers, whatever the vendor calls it.
template <class Method>
struct VendorRspInfoOf;
template <class Record, class Info>
struct VendorRspInfoOf<void (VendorSpi::*)(Record*, Info*, int, bool)>
{
    using type = Info;
};
using VendorRspInfo = VendorRspInfoOf<decltype(&VendorSpi::OnRspUserLogin)>::type;
